#pragma once
// The start of a simulator run, up to the splash scene: the game's components registered, the desktop
// platform services installed as a headless run wants them, the install referrer left where the desktop
// game reads it. The start-up scenes then run as in the game. What the run keeps watching of those
// services (the house-ad network, the partner application's launcher, the postback requests) is kept
// here, and so is the seeding of the level controller when the main scene comes.

#include <cstdint>
#include <memory>
#include <string>

#include "app/sim/SimOptions.h"
#include "app/sim/WatchedHttpClient.h"

class Board;

namespace engine {
class Engine;
}
namespace platform {
class HouseAdNetwork;
class ScriptedAppLauncher;
}  // namespace platform

namespace sim {

class Screenshots;

class SimStartUp {
public:
    SimStartUp(engine::Engine& engine, const SimOptions& options) : engine_(engine), options_(options) {}

    // Starts the game from its splash. `screenshots` is opened first when pictures are asked for, so the
    // house ads can be drawn. False, with `failure()` set, when the run cannot start.
    bool begin(std::unique_ptr<Screenshots>& screenshots);
    [[nodiscard]] const std::string& failure() const { return failure_; }

    // The level controller's sky and spawns from the run's seed, once the main scene has been loaded.
    void seedLevel(Board& board) const;

    // The house-ad network of the services; nullptr when they carry another one.
    [[nodiscard]] platform::HouseAdNetwork* ads() const { return ads_; }
    // Postback requests sent so far, retries included, and whether one is waiting for its answer.
    [[nodiscard]] std::int32_t postbacksSent() const;
    [[nodiscard]] bool postbackOpen() const;
    // Waits at most `timeout` for the open postback requests to end.
    void awaitPostback(std::chrono::steady_clock::duration timeout) const;
    // Times the game asked to open the partner application. Read while the hub (which owns the launcher)
    // is still there.
    [[nodiscard]] std::int32_t partnerLaunches() const;

private:
    engine::Engine& engine_;
    const SimOptions& options_;
    std::string failure_;
    platform::HouseAdNetwork* ads_ = nullptr;
    platform::ScriptedAppLauncher* launcher_ = nullptr;
    std::shared_ptr<const WatchedHttpClient::Watch> httpWatch_;
};

}  // namespace sim
