#pragma once
// Timed input for unattended runs (the window check in CI): a text file of steps that the app plays into
// SDL's own event queue, so a scripted press takes exactly the way a real one does (ads first, then the
// game's input). Set KESTREL_SCRIPT to the file's path to use one.
//
// One step a line: the seconds to wait after the previous step has finished, then the step. '#' starts a
// comment.
//   2.0 key escape                      Escape (also: back) pressed and released
//   0.5 click 270 600                   the left button at a window point (x right, y down)
//   0.5 click-on ExitWindow/Panel/Yes   the centre of that object's rectangle on screen
//   0   wait PopUpManager 20            until an active object with that path is there, at most 20 s
//   0   key escape until ExitWindow 20  pressed every 2 s until the object is there, at most 20 s
// A path is matched against the end of an object's ancestry, so "Panel/Yes" finds ".../ExitWindow/Panel/Yes";
// a "(Clone)" after a name is ignored. A step that cannot find its object fails the script: it is logged,
// and the app quits with kFailedStatus.

#include <SDL.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace frontend {

struct ScreenMapping;

struct ScriptStep {
    enum class Kind { Key, Click, ClickOn, Wait };
    double delay = 0.0;
    Kind kind = Kind::Key;
    SDL_Keycode key = SDLK_UNKNOWN;
    float x = 0, y = 0;  // window points (Click)
    std::string path;    // ClickOn, Wait, and Key with `until`
    double timeout = 0.0;
    int line = 0;
};

// The steps of a script's text; none, with the reason in `error`, when a line is not understood.
[[nodiscard]] std::optional<std::vector<ScriptStep>> parseInputScript(std::string_view text, std::string* error);

// The active object whose ancestry ends with `path`, or nullptr.
[[nodiscard]] engine::GameObject* findByPathTail(engine::Engine& engine, std::string_view path);

class InputScript {
public:
    static constexpr int kFailedStatus = 3;
    static constexpr double kKeyRepeatSeconds = 2.0;
    static constexpr double kReleaseAfterSeconds = 0.1;

    using EventSink = std::function<void(const SDL_Event&)>;

    // `sink` receives the events; the app pushes them into SDL's queue.
    InputScript(std::vector<ScriptStep> steps, EventSink sink);

    // Once a frame with the real seconds since the script started.
    void update(double now, engine::Engine& engine, const ScreenMapping& mapping);

    [[nodiscard]] bool finished() const { return next_ >= steps_.size() && !releaseAt_; }
    [[nodiscard]] bool failed() const { return failed_; }
    // How many steps have been carried out so far.
    [[nodiscard]] std::size_t stepsDone() const { return next_; }

private:
    void fail(const ScriptStep& step, const std::string& why);
    void press(float x, float y, double now);
    void pressKey(SDL_Keycode key, double now);

    std::vector<ScriptStep> steps_;
    EventSink sink_;
    std::size_t next_ = 0;
    double stepStart_ = 0.0;    // when the previous step finished
    double waitingSince_ = -1;  // the present step's delay is over and it waits for its object
    double lastKey_ = -1e9;
    std::optional<double> releaseAt_;
    SDL_Event release_{};
    bool failed_ = false;
};

}  // namespace frontend
