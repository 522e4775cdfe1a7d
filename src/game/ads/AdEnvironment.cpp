/*
 * Carries ad work onto the frame loop and supplies the controllers with units, requests, counters
 * and event parameters. atEndOfFrame() goes through post() and starts its routine when the queue
 * runs, while startAtEndOfFrame() starts it directly. Whichever way a job takes, the lifetime
 * token is checked right before it runs.
 */
#include "game/ads/AdEnvironment.h"

#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"
#include "game/ads/AdRequestBuilder.h"
#include "game/ads/AdUnits.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/ReffererInfo.h"

namespace {

// Parameters by value: the coroutine frame keeps its own copies across the wait.
engine::Routine endOfFrameThen(std::weak_ptr<void> alive, std::function<void()> job) {
    co_await engine::endOfFrame();
    // Checked after the wait, because the owner can be destroyed while the routine is suspended.
    if (!alive.expired()) job();
}

}  // namespace

const AdUnits* AdEnvironment::usableUnits() const {
    // With the switch off the adUnits callback is not called at all; an unset callback also means
    // no units.
    if (!networkOn->load(std::memory_order_acquire) || !adUnits) return nullptr;
    return adUnits();
}

void AdEnvironment::post(std::weak_ptr<void> alive, std::function<void()> job) const {
    engine->mainThread().post([alive = std::move(alive), job = std::move(job)] {
        if (!alive.expired()) job();
    });
}

void AdEnvironment::atEndOfFrame(const std::weak_ptr<void>& alive, std::function<void()> job) const {
    engine::Engine* e = engine;
    const engine::ObjectId owner = routineOwner;
    // The engine pointer and owner id are captured instead of `this`, so the queued work does not
    // need the environment to exist still. The token is tested twice: when the queue drains and at
    // the end of that frame.
    post(alive, [e, owner, alive, job = std::move(job)] { e->routines().start(owner, endOfFrameThen(alive, job)); });
}

void AdEnvironment::startAtEndOfFrame(std::weak_ptr<void> alive, std::function<void()> job) const {
    engine->routines().start(routineOwner, endOfFrameThen(std::move(alive), std::move(job)));
}

engine::MainThreadQueue& AdEnvironment::queue() const {
    return engine->mainThread();
}

platform::AdRequest AdEnvironment::request() const {
    return CreateAdRequest(engine->preferences());
}

void AdEnvironment::count(const char* counterName) const {
    // Without a referrer callback or a record the count is dropped silently.
    if (ReffererInfo* record = referrer ? referrer() : nullptr) record->AddParametr(counterName);
}

std::vector<platform::AnalyticsParam> unitParams(const std::string& unitId) {
    return {platform::AnalyticsParam::text(AnalyticsParams::UnitID, unitId)};
}

std::vector<platform::AnalyticsParam> unitErrorParams(const std::string& unitId, const platform::AdError& error) {
    return {platform::AnalyticsParam::text(AnalyticsParams::UnitID, unitId),
            platform::AnalyticsParam::integer(AnalyticsParams::ErrorCodeAd, error.code),
            platform::AnalyticsParam::text(AnalyticsParams::ErrorMessageAd, error.message)};
}
