/*
 * Turns SDL's mouse, finger and key events into the ad layer's pointer and back-key calls, and
 * sends the game only what the ads decline. Positions pass through the window's mapping first. One
 * finger at a time is followed by its id, and while it is held the real mouse is left out.
 */
#include "frontend/AdOverlay.h"

#include "frontend/SdlInput.h"
#include "frontend/SdlRenderer.h"

namespace frontend {

namespace {

// Auto-repeats don't count, so holding Escape asks backKey() once.
bool isBackKey(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN && !e.key.repeat &&
           (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK);
}

}  // namespace

void AdOverlay::draw(SdlRenderer& renderer, float screenW, float screenH) {
    RendererAdPainter<SdlRenderer> painter(renderer);
    AdLayer::draw(painter, screenW, screenH);
}

bool AdOverlay::takes(const SDL_Event& e, const ScreenMapping& m) {
    switch (e.type) {
        case SDL_KEYDOWN:
            return isBackKey(e) && backKey();
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events under this id; the finger cases handle
            // those, and taking both would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerDown_) return false;
            return pointerDown(m.fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || fingerDown_) return false;
            return pointerMove(m.fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerDown_) return false;
            if (owner() == Owner::None) return false;
            return pointerUp(m.fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        case SDL_FINGERDOWN:
            // A further finger can't start a second press: it is swallowed while an ad or banner
            // holds the pointer, and goes to the game otherwise.
            if (fingerDown_ || owner() != Owner::None) return owner() == Owner::Ad || owner() == Owner::Banner;
            if (!pointerDown(m.fromTouch(e.tfinger.x, e.tfinger.y))) {
                release();  // the game's input follows its first finger by itself
                return false;
            }
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            return true;
        case SDL_FINGERMOTION:
            return fingerDown_;
        case SDL_FINGERUP:
            // With finger 1 held, lifting finger 2 returns true and changes nothing; with none
            // held the release is the game's.
            if (!fingerDown_ || e.tfinger.fingerId != finger_) return fingerDown_;
            fingerDown_ = false;
            return pointerUp(m.fromTouch(e.tfinger.x, e.tfinger.y));
        default:
            return false;
    }
}

void dispatchEvent(const SDL_Event& event, SdlInput& input, AdOverlay* ads) {
    if (ads && ads->takes(event, input.mapping())) return;
    input.handle(event);
}

}  // namespace frontend
