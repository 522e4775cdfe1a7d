/*
 * Turns SDL mouse, touch, key and window events into calls on the engine's input, with positions
 * converted to game-area pixels. handle() passes each pointer position through the current
 * mapping; touches become window points first, so both share one conversion. Two flags, one for
 * the mouse and one for a finger, keep a second device from pressing while the other holds the
 * pointer. letterbox() works out a centred box of a given aspect, in the same pixels as the
 * mapping's viewport.
 */
#include "frontend/SdlInput.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace frontend {

SDL_Rect letterbox(int outputW, int outputH, int aspectW, int aspectH) {
    outputW = std::max(outputW, 1);
    outputH = std::max(outputH, 1);
    // Integer arithmetic, so the box is the same on every run and never a pixel too wide.
    int w = outputW, h = static_cast<int>(static_cast<long long>(outputW) * aspectH / aspectW);
    // Full width is tried first, and a box too tall is refitted to full height. For 9:16 in
    // 1920x1080, h comes to 3413, so h becomes 1080 and w 607, placed at x = 656.
    if (h > outputH) {
        h = outputH;
        w = static_cast<int>(static_cast<long long>(outputH) * aspectW / aspectH);
    }
    // In a very thin output a side can round down to 0: 100x1 at 9:16 gives w = 0, raised here to
    // 1.
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(outputW - w) / 2, (outputH - h) / 2, w, h};
}

engine::Vec2 ScreenMapping::fromWindow(float x, float y) const {
    float sx = static_cast<float>(outputW) / static_cast<float>(std::max(windowW, 1));
    float sy = static_cast<float>(outputH) / static_cast<float>(std::max(windowH, 1));
    // Scaling comes before the subtraction because the viewport is in output pixels, not window
    // points.
    float px = x * sx - static_cast<float>(viewport.x);
    float py = y * sy - static_cast<float>(viewport.y);
    return {px, static_cast<float>(viewport.h) - py};
}

engine::Vec2 ScreenMapping::toWindow(engine::Vec2 screen) const {
    float sx = static_cast<float>(outputW) / static_cast<float>(std::max(windowW, 1));
    float sy = static_cast<float>(outputH) / static_cast<float>(std::max(windowH, 1));
    float px = screen.x + static_cast<float>(viewport.x);
    // Undoes the y flip first, then adds the viewport's corner; the division below returns to
    // window points.
    float py = static_cast<float>(viewport.h) - screen.y + static_cast<float>(viewport.y);
    return {px / sx, py / sy};
}

void SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
            break;
        case SDL_KEYDOWN:
            // Key repeats are skipped, so holding the key counts as one press.
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                input_.pressBack();
            break;
        // SDL also turns touches into mouse events; those carry SDL_TOUCH_MOUSEID and are skipped so a tap
        // is not fed twice.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                mouseDown_ = true;
                input_.pointerDown(mapping_.fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerDown_)
                input_.pointerMove(mapping_.fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            // Testing mouseDown_ drops the release of a press that was ignored during a touch.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                input_.pointerUp(mapping_.fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            }
            break;
        case SDL_FINGERDOWN:
            // Only the first finger draws; a second one resting on the glass changes nothing.
            if (!fingerDown_ && !mouseDown_) {
                fingerDown_ = true;
                finger_ = e.tfinger.fingerId;
                input_.pointerDown(mapping_.fromTouch(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (fingerDown_ && e.tfinger.fingerId == finger_)
                input_.pointerMove(mapping_.fromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (fingerDown_ && e.tfinger.fingerId == finger_) {
                fingerDown_ = false;
                input_.pointerUp(mapping_.fromTouch(e.tfinger.x, e.tfinger.y));
            }
            break;
        default:
            break;
    }
}

}  // namespace frontend
