#pragma once
// Advertisements on the desktop screen: the ads' layer (AdLayer.h) drawn with the SDL renderer and fed
// SDL's events: the mouse, the first finger and the back key.
//
// Frame-loop thread only.

#include <SDL.h>

#include "frontend/AdLayer.h"
#include "frontend/AdScreen.h"

namespace frontend {

class SdlInput;
class SdlRenderer;
struct ScreenMapping;

class AdOverlay : public AdLayer {
public:
    explicit AdOverlay(AdScreen& screen) : AdLayer(screen) {}

    using AdLayer::draw;
    // Draws the banners and, over everything, the full-screen ad (the renderer's overlay hook).
    void draw(SdlRenderer& renderer, float screenW, float screenH);

    // An SDL event for the ads first: true when it was theirs.
    bool takes(const SDL_Event& event, const ScreenMapping& mapping);

private:
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
};

// One event of the frame loop: to the ads when they take it, else to the game's input.
void dispatchEvent(const SDL_Event& event, SdlInput& input, AdOverlay* ads);

}  // namespace frontend
