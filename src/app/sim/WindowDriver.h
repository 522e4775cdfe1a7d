#pragma once
// The simulator's answers to the game's windows: which button a player taps in each window that a run
// plays through, and where the run stops instead. The windows it plays are the rows of one table in
// WindowDriver.cpp (a window, when it comes in a run, and how its button is chosen); a window with no
// row is where the game waits for the player, and the run ends there.
//
// A tap is a press on the button's centre, released before the next frame; a tap that did not take is
// tried again after a while.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/sim/SimOptions.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

class BaseWindow;
class GameManager;
class PopUpManager;

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace sim {

class Pointer;

class WindowDriver {
public:
    struct Answer {
        enum class Kind {
            Tapped,    // a button was pressed
            Waited,    // nothing this frame: a tap is under way, or an offer window was answered already
            StopHere,  // the run ends at this window
            NoButton,  // the window has no button the table can find
        };
        Kind kind = Kind::Waited;
        std::string window;
    };

    WindowDriver(engine::Engine& engine, Pointer& pointer, const SimOptions& options)
        : engine_(engine), pointer_(pointer), options_(options) {}

    // Picks up the window manager once the scene has one.
    void track();
    // Told when the rewarded ad fails: "Continue" is then not tapped again until the level is next in play.
    void listen(GameManager& hub);
    // The level is in play again.
    void levelStarted() { rewardFailed_ = false; }

    // The window the game waits at: the exit dialog (shown on top, outside the manager's queue) or the
    // manager's current window, faded in, with no spinner over it.
    [[nodiscard]] BaseWindow* waitingWindow() const;
    // Whether the manager shows a window at all (fading, or under a spinner, included).
    [[nodiscard]] bool windowShown() const;
    [[nodiscard]] static bool loaderVisible(const engine::Engine& engine);

    // Answers a waiting window at game time `now`, `results` level results into the run.
    [[nodiscard]] Answer answer(BaseWindow& window, std::size_t results, double now);
    // Lifts the finger of the last frame's tap; false when there was none.
    bool releaseTap();
    // The last level result asked for has been played out to a window that follows it.
    [[nodiscard]] bool pastLastResult() const { return pastLastResult_; }
    // The windows tapped, in order (a tap tried again is not listed twice).
    [[nodiscard]] const std::vector<std::string>& tapped() const { return tapped_; }

private:
    engine::Engine& engine_;
    Pointer& pointer_;
    const SimOptions& options_;
    engine::Ref<PopUpManager> popUps_;
    bool rewardFailed_ = false;
    std::optional<engine::Vec2> releaseAt_;
    engine::ObjectId tappedWindow_;
    double tappedAt_ = 0.0;
    // Offer windows answered, by object id key.
    std::set<std::uint64_t> tappedOnce_;
    bool pastLastResult_ = false;
    std::vector<std::string> tapped_;
};

}  // namespace sim
