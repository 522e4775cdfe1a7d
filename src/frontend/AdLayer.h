#pragma once
// The advertisements over the game, whatever draws them and wherever the pointer comes from: the
// full-screen ad the network is presenting (its picture, headline, call to action, a countdown, and the
// close button once closing is allowed), and the banners across the bottom (or top) of the game area.
//
// While a full-screen ad is on screen it owns the pointer and the back key: a mobile ad covers the
// game's view, so nothing reaches the game underneath. A press on a banner is the banner's, as the
// banner's view sits above the game's view on a phone. A press belongs to whoever took its down event
// until its release, so a path being drawn when an ad comes up still gets its release, and a press on
// the ad never ends as a release in the game.
//
// The desktop's AdOverlay adds SDL's events to it; the browser page feeds it the page's pointer.
// Frame-loop thread only.

#include <cstddef>
#include <cstdint>

#include "engine/math/Math.h"
#include "frontend/AdPainter.h"
#include "frontend/AdScreen.h"

namespace frontend {

class AdLayer {
public:
    explicit AdLayer(AdScreen& screen) : screen_(screen) {}
    virtual ~AdLayer() = default;
    AdLayer(const AdLayer&) = delete;
    AdLayer& operator=(const AdLayer&) = delete;

    // Once a frame, with the real seconds since the last: the presentation's countdown runs on real time
    // (the game's clock may be paused under the ad).
    void update(double realSeconds);

    // Draws the banners and, over everything, the full-screen ad.
    void draw(AdPainter& painter, float screenW, float screenH);

    // Input, in engine screen pixels; true when the ads took it and the game must not see it.
    bool pointerDown(engine::Vec2 position);
    bool pointerMove(engine::Vec2 position);
    bool pointerUp(engine::Vec2 position);
    bool backKey();

    // What draw() would show, folded into a number, and whether it animates (a full-screen ad counts
    // down): lets the window sleep while neither the game nor the ads change.
    [[nodiscard]] std::uint64_t signature(bool& moving);

    void setScreenSize(float width, float height) {
        width_ = width;
        height_ = height;
    }

protected:
    enum class Owner { None, Game, Ad, Banner };
    [[nodiscard]] Owner owner() const { return owner_; }
    void release() { owner_ = Owner::None; }

private:
    AdScreen& screen_;
    float width_ = 1;
    float height_ = 1;
    Owner owner_ = Owner::None;
    bool pressedClose_ = false;
    std::size_t pressedBanner_ = 0;
};

}  // namespace frontend
