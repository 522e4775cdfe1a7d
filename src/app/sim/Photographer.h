#pragma once
// When a run with --screenshots takes its pictures: whenever a window has opened (faded in), when a
// full-screen ad has been up for a moment, and every few game seconds of a level in play.

#include <string>

#include "engine/core/Object.h"

class BaseWindow;

namespace engine {
class Engine;
}
namespace platform {
class HouseAdNetwork;
}

namespace sim {

class LevelObserver;
class Screenshots;

class Photographer {
public:
    explicit Photographer(Screenshots& screenshots) : screenshots_(screenshots) {}

    // After each frame at game time `now`: `waiting` is the window the game waits at (none: nullptr),
    // `windowShown` whether the window manager shows one at all. False, with `failure()` set, when a
    // picture could not be written.
    bool afterFrame(engine::Engine& engine, double now, const BaseWindow* waiting, bool windowShown,
                    const platform::HouseAdNetwork* ads, const LevelObserver& level);
    [[nodiscard]] const std::string& failure() const { return failure_; }

private:
    bool shoot(engine::Engine& engine, const std::string& label);

    Screenshots& screenshots_;
    std::string failure_;
    engine::ObjectId shotWindow_;
    bool shotAd_ = false;
    double shotAttempt_ = -1.0;
    int shotStep_ = 0;
};

}  // namespace sim
