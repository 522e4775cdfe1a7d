#pragma once
// SDL events -> the engine's input. The left mouse button and the first finger on a touch screen are the
// pointer "Fire1"; Escape and the platform's back key are the back key; closing the window asks to quit.
//
// Positions: SDL reports mouse positions in window points (top-left origin) and touches as fractions of
// the window. With a high-density screen the drawable has more pixels than the window has points, and
// the portrait game area is letterboxed inside it. The mapping turns all of these into the engine's
// screen pixels of the game area: origin at its bottom-left corner, y up.

#include <SDL.h>

#include "engine/math/Math.h"

namespace engine {
class Input;
}

namespace frontend {

// The largest rectangle of aspect `aspectW : aspectH` centred in an output of outputW x outputH pixels.
[[nodiscard]] SDL_Rect letterbox(int outputW, int outputH, int aspectW = 9, int aspectH = 16);

struct ScreenMapping {
    int windowW = 1, windowH = 1;   // points (SDL_GetWindowSize)
    int outputW = 1, outputH = 1;   // pixels (SDL_GetRendererOutputSize)
    SDL_Rect viewport{0, 0, 1, 1};  // the game area in output pixels

    // A window point -> engine screen pixels of the game area (may lie outside it, in the bars).
    [[nodiscard]] engine::Vec2 fromWindow(float x, float y) const;
    // Engine screen pixels -> a window point; the inverse of fromWindow.
    [[nodiscard]] engine::Vec2 toWindow(engine::Vec2 screen) const;
    // A touch position as fractions of the window.
    [[nodiscard]] engine::Vec2 fromTouch(float fx, float fy) const {
        return fromWindow(fx * static_cast<float>(windowW), fy * static_cast<float>(windowH));
    }
};

class SdlInput {
public:
    explicit SdlInput(engine::Input& input) : input_(input) {}

    void setMapping(const ScreenMapping& mapping) { mapping_ = mapping; }
    [[nodiscard]] const ScreenMapping& mapping() const { return mapping_; }

    // Feeds one event; events that are not input are ignored.
    void handle(const SDL_Event& event);
    [[nodiscard]] bool quitRequested() const { return quit_; }

private:
    engine::Input& input_;
    ScreenMapping mapping_;
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    bool quit_ = false;
};

}  // namespace frontend
