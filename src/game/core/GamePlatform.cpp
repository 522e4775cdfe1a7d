/*
 * Builds the service bundles and keeps one in a process-wide slot between install() and take().
 * The desktop builder draws on the engine's resources, data directory and preferences; the
 * scripted one also returns raw views of the parts it made. Neither builder installs its bundle,
 * so the caller does that before the hub's init().
 */
#include "game/core/GamePlatform.h"

#include "engine/core/Engine.h"
#include "platform/adid/DesktopAdvertisingId.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/ads/HouseAdNetwork.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/analytics/ScriptedAnalytics.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/launcher/ScriptedAppLauncher.h"

namespace {
std::unique_ptr<GamePlatform>& installed() {
    // Created on the first call, so install() does not depend on the order in which static objects
    // are initialised.
    static std::unique_ptr<GamePlatform> slot;
    return slot;
}
}  // namespace

void GamePlatform::install(std::unique_ptr<GamePlatform> platform) {
    installed() = std::move(platform);
}

std::unique_ptr<GamePlatform> GamePlatform::take() {
    // Moving out leaves the slot null, so a second take() without a new install() returns null.
    return std::move(installed());
}

std::unique_ptr<GamePlatform> makeDesktopPlatform(engine::Engine& engine,
                                                  const platform::AnalyticsSettings& analytics) {
    // Fields not set here, such as referrer and leave, keep their defaults.
    auto p = std::make_unique<GamePlatform>();
    p->adNetwork = platform::HouseAdNetwork::fromResources(engine.resources());
    p->analytics = platform::makeDesktopAnalytics(engine.dataDirectory(), engine.preferences(), analytics);
    p->advertisingId = std::make_unique<platform::DesktopAdvertisingId>(engine.preferences());
    p->launcher = platform::makeSystemAppLauncher();
    return p;
}

ScriptedPlatform makeScriptedPlatform() {
    return makeScriptedPlatform(platform::ScriptedDelivery::Immediate);
}

ScriptedPlatform makeScriptedPlatform(platform::ScriptedDelivery adDelivery) {
    ScriptedPlatform s;
    s.bundle = std::make_unique<GamePlatform>();
    auto network = std::make_unique<platform::ScriptedAdNetwork>(adDelivery);
    auto analytics = std::make_unique<platform::ScriptedAnalytics>();
    auto advertisingId = std::make_unique<platform::ScriptedAdvertisingId>();
    auto launcher = std::make_unique<platform::ScriptedAppLauncher>();
    // Read before the moves below, which leave these locals null; the objects themselves stay put,
    // so the views remain valid.
    s.network = network.get();
    s.analytics = analytics.get();
    s.advertisingId = advertisingId.get();
    s.launcher = launcher.get();
    s.bundle->adNetwork = std::move(network);
    s.bundle->analytics = std::move(analytics);
    s.bundle->advertisingId = std::move(advertisingId);
    s.bundle->launcher = std::move(launcher);
    return s;
}
