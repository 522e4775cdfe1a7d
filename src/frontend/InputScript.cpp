/*
 * Turns a text script into timed steps and plays them as SDL events handed to a sink.
 * parseInputScript() checks the whole text up front; update(), called with a rising clock, then
 * runs the steps in order, each one's delay counted from the end of the step before. A press sends
 * its down event at once and stores the up event, and nothing further runs until that release has
 * gone out. Steps that name an object look it up in the live scenes by the tail of its path. The
 * first failing step stops the script for good.
 */
#include "frontend/InputScript.h"

#include <cmath>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRect.h"
#include "frontend/SdlInput.h"

namespace frontend {

namespace {

// Empty parts are skipped, so "/Canvas//Play/" gives "Canvas" and "Play". The parts are views into
// `path` and must not outlive its text.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

// One trailing "(Clone)" on the object's name is ignored, so a script can name an instantiated
// object plainly: "Enemy(Clone)" matches "Enemy". The wanted name is compared as written.
bool sameName(std::string_view objectName, std::string_view wanted) {
    constexpr std::string_view kClone = "(Clone)";
    if (objectName.size() >= kClone.size() && objectName.substr(objectName.size() - kClone.size()) == kClone)
        objectName.remove_suffix(kClone.size());
    return objectName == wanted;
}

// Compares from the last part upwards, stepping to the parent each time: "Canvas/Play" needs an
// object Play directly under a Canvas, whatever lies above that. A path longer than the chain of
// parents does not match.
bool endsWith(const engine::GameObject& object, const std::vector<std::string_view>& parts) {
    const engine::GameObject* at = &object;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!at || !sameName(at->name(), *it)) return false;
        at = at->parent();
    }
    return true;
}

// Depth first, with a parent tested before its children, so the first match in hierarchy order
// wins. Inactive objects and those about to be destroyed hide their whole subtree, which lets a
// wait step hold until a panel is switched on.
engine::GameObject* search(engine::GameObject& object, const std::vector<std::string_view>& parts) {
    if (!object.activeSelf() || object.isDestroyRequested()) return nullptr;
    if (endsWith(object, parts)) return &object;
    for (const auto& child : object.children())
        if (engine::GameObject* found = search(*child, parts)) return found;
    return nullptr;
}

std::optional<SDL_Keycode> keyNamed(const std::string& name) {
    if (name == "escape") return SDLK_ESCAPE;
    if (name == "back") return SDLK_AC_BACK;
    return std::nullopt;
}

}  // namespace

// The active scene is searched before the persistent one, so its object wins when both have a
// match. A path without any name finds nothing, where an empty list of parts would match the first
// object.
engine::GameObject* findByPathTail(engine::Engine& engine, std::string_view path) {
    std::vector<std::string_view> parts = splitPath(path);
    if (parts.empty()) return nullptr;
    for (engine::Scene* scene : {engine.activeScene(), engine.persistentScene()}) {
        if (!scene) continue;
        for (const auto& root : scene->roots())
            if (engine::GameObject* found = search(*root, parts)) return found;
    }
    return nullptr;
}

// All or nothing: the first bad line yields no steps at all and, if `error` is given, a message
// with its line number, counted from 1 and including blank and comment lines. Words are separated
// by white space, so an object path cannot contain any.
std::optional<std::vector<ScriptStep>> parseInputScript(std::string_view text, std::string* error) {
    std::vector<ScriptStep> steps;
    std::istringstream in{std::string(text)};
    std::string raw;
    int number = 0;
    auto bad = [&](const std::string& why) -> std::optional<std::vector<ScriptStep>> {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++number;
        if (std::size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream line(raw);
        ScriptStep step;
        step.line = number;
        std::string command;
        if (!(line >> step.delay)) {
            // Reading the delay fails both on a line left empty, perhaps after its comment was
            // cut, and on one that starts with something else; only the first is skipped.
            if (raw.find_first_not_of(" \t\r") == std::string::npos) continue;
            return bad("a step starts with its delay in seconds");
        }
        if (!std::isfinite(step.delay) || step.delay < 0) return bad("the delay must be 0 or more seconds");
        if (!(line >> command)) return bad("no step after the delay");
        if (command == "key") {
            std::string name;
            line >> name;
            auto key = keyNamed(name);
            if (!key) return bad("unknown key '" + name + "' (escape, back)");
            step.kind = ScriptStep::Kind::Key;
            step.key = *key;
            std::string word;
            // The tail is optional: "0.5 key back" presses once, while "0.5 key back until Menu
            // 10" repeats the key until Menu is found or 10 seconds have passed.
            if (line >> word) {
                if (word != "until" || !(line >> step.path >> step.timeout))
                    return bad("expected 'until PATH SECONDS' after the key");
            }
        } else if (command == "click") {
            step.kind = ScriptStep::Kind::Click;
            if (!(line >> step.x >> step.y)) return bad("click needs a window point: X Y");
        } else if (command == "click-on") {
            step.kind = ScriptStep::Kind::ClickOn;
            if (!(line >> step.path)) return bad("click-on needs an object path");
        } else if (command == "wait") {
            step.kind = ScriptStep::Kind::Wait;
            if (!(line >> step.path >> step.timeout)) return bad("wait needs an object path and a time-out");
        } else {
            return bad("unknown step '" + command + "'");
        }
        std::string rest;
        if (line >> rest) return bad("unexpected '" + rest + "'");
        if (step.timeout < 0 || !std::isfinite(step.timeout)) return bad("the time-out must be 0 or more seconds");
        steps.push_back(std::move(step));
    }
    return steps;
}

InputScript::InputScript(std::vector<ScriptStep> steps, EventSink sink)
    : steps_(std::move(steps)), sink_(std::move(sink)) {}

void InputScript::fail(const ScriptStep& step, const std::string& why) {
    engine::log::error("script: line " + std::to_string(step.line) + ": " + why);
    failed_ = true;
}

// Only the down event is sent now. The matching up event is kept for update() to send later, so
// the key stays held for a while as under a real finger.
void InputScript::pressKey(SDL_Keycode key, double now) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    sink_(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    release_ = e;
    releaseAt_ = now + kReleaseAfterSeconds;
}

// The pointer is moved to the point first, so that whatever follows the mouse position is up to
// date when the button goes down. The point is rounded to whole window pixels.
void InputScript::press(float x, float y, double now) {
    SDL_Event e{};
    int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    e.type = SDL_MOUSEMOTION;
    e.motion.x = ix;
    e.motion.y = iy;
    sink_(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = ix;
    e.button.y = iy;
    sink_(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    release_ = e;
    releaseAt_ = now + kReleaseAfterSeconds;
}

void InputScript::update(double now, engine::Engine& engine, const ScreenMapping& mapping) {
    if (releaseAt_) {
        // A held press blocks all further steps, so two presses cannot overlap and the single
        // stored release is not overwritten.
        if (now < *releaseAt_) return;
        sink_(release_);
        releaseAt_.reset();
    }
    // Several steps may run in one call when their delays are over, but a step that presses
    // something ends the loop through releaseAt_.
    while (!failed_ && !releaseAt_ && next_ < steps_.size()) {
        const ScriptStep& step = steps_[next_];
        if (now < stepStart_ + step.delay) return;
        // Set once, on the first try after the delay, so the time-out does not include the delay:
        // a step with delay 2 and time-out 5 that starts at 10 gives up after 17. A negative value
        // means no try has been made yet.
        if (waitingSince_ < 0) waitingSince_ = now;
        bool done = true;
        switch (step.kind) {
            case ScriptStep::Kind::Key:
                if (step.path.empty()) {
                    pressKey(step.key, now);
                } else if (findByPathTail(engine, step.path)) {
                    engine::log::info("script: " + step.path + " is there");
                } else if (now - waitingSince_ > step.timeout) {
                    fail(step, step.path + " did not appear within " + std::to_string(step.timeout) + " s");
                } else {
                    // The step is tried again on each call, but the key goes out only once per
                    // repeat interval; the calls between merely look for the object.
                    if (now - lastKey_ >= kKeyRepeatSeconds) {
                        lastKey_ = now;
                        pressKey(step.key, now);
                    }
                    done = false;
                }
                break;
            case ScriptStep::Kind::Click:
                press(step.x, step.y, now);
                break;
            case ScriptStep::Kind::ClickOn: {
                engine::GameObject* target = findByPathTail(engine, step.path);
                std::optional<engine::UiBox> box = target ? engine::uiScreenRect(*target) : std::nullopt;
                // A missing object and one without a screen rectangle fail alike, and at once:
                // click-on has no time-out, so a wait step belongs before it when the object may
                // come late.
                if (!box) {
                    fail(step, step.path + " is not on screen");
                    break;
                }
                // The rectangle is in the engine's screen coordinates while mouse events carry
                // window ones, so the centre is converted before the press.
                engine::Vec2 at = mapping.toWindow(box->center());
                engine::log::info("script: clicking " + step.path);
                press(at.x, at.y, now);
                break;
            }
            case ScriptStep::Kind::Wait:
                if (findByPathTail(engine, step.path)) {
                    engine::log::info("script: " + step.path + " is there");
                } else if (now - waitingSince_ > step.timeout) {
                    fail(step, step.path + " did not appear within " + std::to_string(step.timeout) + " s");
                } else {
                    done = false;
                }
                break;
        }
        if (!done) return;
        ++next_;
        // The next delay counts from the moment this step finished, not from its planned time, so
        // a long wait pushes back everything after it. A failed step gets here too, and failed_
        // then ends the loop.
        stepStart_ = now;
        waitingSince_ = -1;
    }
}

}  // namespace frontend
