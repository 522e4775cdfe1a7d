#pragma once
// What a front end shows of the advertising network: the full-screen ad it is presenting and the banners
// across the bottom (or top) of the game area, and where their parts lie. No drawing and no window
// system here, so the desktop's overlay and the browser page share it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/UiRect.h"

namespace frontend {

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

}  // namespace frontend
