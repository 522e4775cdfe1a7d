#pragma once
// Advertisements on the desktop screen: the full-screen ad the network is presenting (its picture,
// headline, call to action, a countdown, and the close button once closing is allowed), and the banners
// across the bottom (or top) of the game area.
//
// The front end sees the network only through AdScreen, so it stays free of the platform layer; the app
// adapts its network to it. While a full-screen ad is on screen it owns the pointer and the back key:
// a mobile ad covers the game's view, so nothing reaches the game underneath. A press on a banner is the
// banner's, as the banner's view sits above the game's view on a phone.
//
// A press belongs to whoever took its down event until its release, so a path being drawn when an ad
// comes up still gets its release, and a press on the ad never ends as a release in the game.
//
// Frame-loop thread only.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/UiRect.h"

namespace engine {
class Engine;
}

namespace frontend {

class SdlInput;
class SdlRenderer;
struct ScreenMapping;

struct AdPresentation {
    enum class Kind { Interstitial, Rewarded, AppOpen };
    Kind kind = Kind::Interstitial;
    std::string headline;
    std::string callToAction;
    // The creative's picture resource and its size in pixels (for its aspect ratio).
    std::string picture;
    int pictureWidth = 0;
    int pictureHeight = 0;
    double elapsedSeconds = 0.0;
    // Until the reward (rewarded) or until closing is allowed (the others); 0 once that moment has come.
    double secondsLeft = 0.0;
    bool canClose = false;
    bool rewardEarned = false;
};

struct AdBanner {
    std::string picture;
    int pictureWidth = 0;
    int pictureHeight = 0;
    bool atTop = false;
    // Written over the strip, as the vector rasteriser draws no text of a picture: the product's name in
    // the strip's middle and the button's words on its right, where the banner template leaves room.
    std::string title;
    std::string callToAction;
};

// What the overlay drives: a network's presentation and banners.
class AdScreen {
public:
    virtual ~AdScreen() = default;
    [[nodiscard]] virtual std::optional<AdPresentation> presentation() = 0;
    // Real seconds that passed while the presentation was on screen.
    virtual void advance(double realSeconds) = 0;
    // False when closing is not allowed yet.
    virtual bool close() = 0;
    [[nodiscard]] virtual std::vector<AdBanner> banners() = 0;
    // `index` into the latest banners() list.
    virtual void clickBanner(std::size_t index) = 0;
    // The window was hidden (minimised) or shown again: the app went to the background or came back.
    virtual void applicationVisible(bool /*visible*/) {}
};

// Where the parts of a full-screen ad lie, in engine screen pixels (origin bottom left).
struct AdLayout {
    engine::UiBox badge;
    engine::UiBox corner;  // the countdown ring, and the close button in its place once allowed
    engine::UiBox picture;
    engine::UiBox headline;
    engine::UiBox rewardBar;
    engine::UiBox rewardText;
    engine::UiBox callToAction;
};
[[nodiscard]] AdLayout layoutAd(const AdPresentation& ad, float screenW, float screenH);
// The banner's strip: the full width, as tall as the creative's aspect makes it.
[[nodiscard]] engine::UiBox bannerBox(const AdBanner& banner, float screenW, float screenH);

class AdOverlay {
public:
    explicit AdOverlay(AdScreen& screen) : screen_(screen) {}

    // Once a frame, with the real seconds since the last: the presentation's countdown runs on real time
    // (the game's clock may be paused under the ad).
    void update(double realSeconds);

    // Draws the banners and, over everything, the full-screen ad (the renderer's overlay hook).
    void draw(SdlRenderer& renderer, float screenW, float screenH);

    // Input, in engine screen pixels; true when the ads took it and the game must not see it.
    bool pointerDown(engine::Vec2 position);
    bool pointerMove(engine::Vec2 position);
    bool pointerUp(engine::Vec2 position);
    bool backKey();

    // An SDL event for the ads first: true when it was theirs.
    bool takes(const SDL_Event& event, const ScreenMapping& mapping);

    // What draw() would show, folded into a number, and whether it animates (a full-screen ad counts
    // down): lets the window sleep while neither the game nor the ads change.
    [[nodiscard]] std::uint64_t signature(bool& moving);

    void setScreenSize(float width, float height) {
        width_ = width;
        height_ = height;
    }

private:
    enum class Owner { None, Game, Ad, Banner };

    AdScreen& screen_;
    float width_ = 1;
    float height_ = 1;
    Owner owner_ = Owner::None;
    bool pressedClose_ = false;
    std::size_t pressedBanner_ = 0;
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
};

// One event of the frame loop: to the ads when they take it, else to the game's input.
void dispatchEvent(const SDL_Event& event, SdlInput& input, AdOverlay* ads);

}  // namespace frontend
