#pragma once
// What every ad controller works with, and how its work crosses from the network's thread to the frame
// loop.
//
// Threading rules of the controllers (all five follow them):
// - Every network callback does nothing on the network's thread but post its handler to the main-thread
//   queue. The handler then logs, counts, updates the controller and raises its events on the frame
//   loop, in the order the callbacks came. So listeners of the controllers' events always run on the
//   frame-loop thread, and nothing of a controller is touched from two threads.
// - Loads are requested at the end of a frame through a routine, as the network's documentation asks
//   for requests made from game code.
// - A controller that is destroyed leaves posted handlers behind; they see its lifetime token expired and
//   do nothing.
//
// Without ad units (the resource "config/adunits" is missing) or with the network switched off (it did
// not start in time), the controllers make no ads and behave as if nothing had loaded.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Object.h"
#include "platform/ads/AdNetwork.h"
#include "platform/analytics/AnalyticsBackend.h"

namespace engine {
class Engine;
}
class AdUnits;
class ReffererInfo;

struct AdEnvironment {
    using UtcClock = std::function<std::chrono::system_clock::time_point()>;

    // Both must outlive the controllers. The engine gives the main-thread queue, the routines and the
    // preference store.
    engine::Engine* engine = nullptr;
    platform::AdNetwork* network = nullptr;
    // Config's ad units, or none. Frame-loop thread.
    std::function<const AdUnits*()> adUnits;
    // The player's attribution record, where the shown-ads counters live. Frame-loop thread.
    std::function<ReffererInfo*()> referrer;
    // The routines that request loads belong to this object (the hub), and end with it.
    engine::ObjectId routineOwner;
    // Settable so that the app-open ad's age can be tested.
    UtcClock utcNow = [] { return std::chrono::system_clock::now(); };
    // Cleared by the ad manager when the network did not start in time.
    std::shared_ptr<std::atomic<bool>> networkOn = std::make_shared<std::atomic<bool>>(true);

    // The units to load with, or none when no ad may be made.
    [[nodiscard]] const AdUnits* usableUnits() const;

    // Runs `job` on the frame loop in the next drain of the main-thread queue, unless `alive` has expired.
    // Safe from any thread.
    void post(std::weak_ptr<void> alive, std::function<void()> job) const;
    // Queues a routine that runs `job` at the end of the frame. Safe from any thread.
    void atEndOfFrame(const std::weak_ptr<void>& alive, std::function<void()> job) const;
    // The same, started at once. Frame-loop thread.
    void startAtEndOfFrame(std::weak_ptr<void> alive, std::function<void()> job) const;

    [[nodiscard]] engine::MainThreadQueue& queue() const;

    // The request by the consent rule. Frame-loop thread.
    [[nodiscard]] platform::AdRequest request() const;
    // One more under a shown-ads counter of the player's record. Frame-loop thread.
    void count(const char* counterName) const;
};

// The analytics parameters every ad event carries.
[[nodiscard]] std::vector<platform::AnalyticsParam> unitParams(const std::string& unitId);
[[nodiscard]] std::vector<platform::AnalyticsParam> unitErrorParams(const std::string& unitId,
                                                                    const platform::AdError& error);

// A network callback that only posts `handler` to the frame loop, with copies of the callback's
// arguments. It holds the queue, not the environment: the network may outlive the controllers.
template <class Handler>
[[nodiscard]] auto relayed(engine::MainThreadQueue& queue, std::weak_ptr<void> alive, Handler handler) {
    return [q = &queue, alive = std::move(alive), handler = std::move(handler)](const auto&... args) {
        q->post([alive, handler, args...] {
            if (!alive.expired()) handler(args...);
        });
    };
}

// A controller's lifetime as seen from the handlers it posted.
class AdLifetime {
public:
    [[nodiscard]] std::weak_ptr<void> watch() const { return token_; }

private:
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};
