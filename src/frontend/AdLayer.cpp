/*
 * Draws banners and the full-screen ad over the game, and decides which pointer and key events the
 * ads keep from it. Draw and the pointer methods compute their boxes through the same layoutAd and
 * bannerBox, so what is pressed matches what is seen. A press is given to an owner in pointerDown
 * and stays with it until pointerUp, even if an ad appears or goes in between. The event methods
 * return true when the game must not see the event. The ad's state and timing live in screen_,
 * which is asked afresh each time.
 */
#include "frontend/AdLayer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

using engine::Color;
using engine::UiBox;
using engine::Vec2;

namespace {

// The layout is authored for the default window's 540 pixels of width and scales with the screen.
constexpr float kReferenceWidth = 540.0f;
constexpr float kDefaultAspect = 600.0f / 314.0f;        // the house creatives' large picture
constexpr float kDefaultBannerAspect = 640.0f / 100.0f;  // and their strip

constexpr Color kBackdrop{0.06f, 0.09f, 0.14f, 1.0f};
constexpr Color kPictureFrame{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kBadge{0.98f, 0.78f, 0.22f, 1.0f};
constexpr Color kBadgeText{0.12f, 0.12f, 0.12f, 1.0f};
constexpr Color kHeadline{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kRewardText{0.98f, 0.84f, 0.35f, 1.0f};
constexpr Color kRingTrack{1.0f, 1.0f, 1.0f, 0.25f};
constexpr Color kRing{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kShadow{0.0f, 0.0f, 0.0f, 0.45f};
constexpr const char* kBoldFont = "fonts/DejaVuSans-Bold";

UiBox boxAt(float x, float y, float w, float h) {
    return {{x, y}, {x + w, y + h}};
}
UiBox centred(Vec2 c, float w, float h) {
    return {{c.x - w * 0.5f, c.y - h * 0.5f}, {c.x + w * 0.5f, c.y + h * 0.5f}};
}
bool inside(const UiBox& b, Vec2 p) {
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y;
}
// The fallback covers a picture whose size is not known, and keeps callers from dividing by zero.
float aspectOf(int w, int h, float fallback) {
    return w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : fallback;
}
// A negative amount grows the box instead, which draw() uses for the picture's frame.
UiBox shrink(const UiBox& b, float by) {
    return {{b.min.x + by, b.min.y + by}, {b.max.x - by, b.max.y - by}};
}

// Text over a picture of any colours: white on a soft dark shadow.
void shadowedText(AdPainter& r, const std::string& text, const UiBox& box, float size,
                  engine::UiText::Alignment alignment) {
    // At least one pixel, so small text still gets a visible shadow; at size 50 the offset is 3
    // pixels. With y pointing up, it goes right and down.
    float off = std::max(1.0f, size * 0.06f);
    r.drawText(text, {{box.min.x + off, box.min.y - off}, {box.max.x + off, box.max.y - off}}, size, kShadow, alignment,
               kBoldFont);
    r.drawText(text, box, size, kWhite, alignment, kBoldFont);
}

void drawBanner(AdPainter& r, const AdBanner& banner, float w, float h) {
    UiBox strip = bannerBox(banner, w, h);
    r.drawPicture(banner.picture, strip, kWhite);
    // The template's regions, as fractions of the strip: the name from 130 to 490 of 640, the button from
    // 500 to 620 of 640 and 28 to 72 of 100 (from the top).
    auto part = [&](float x0, float x1, float top0, float top1) {
        // Vertical fractions count from the top while y points up, so the larger one gives the
        // lower edge: in a strip 100 high, 0.28 to 0.72 runs from 72 to 28 below the top.
        return UiBox{{strip.min.x + strip.width() * x0, strip.max.y - strip.height() * top1},
                     {strip.min.x + strip.width() * x1, strip.max.y - strip.height() * top0}};
    };
    if (!banner.title.empty())
        shadowedText(r, banner.title, part(130.0f / 640, 490.0f / 640, 0.2f, 0.8f), strip.height() * 0.3f,
                     engine::UiText::Alignment::Left);
    if (!banner.callToAction.empty())
        shadowedText(r, banner.callToAction, part(500.0f / 640, 620.0f / 640, 0.28f, 0.72f), strip.height() * 0.22f,
                     engine::UiText::Alignment::Center);
}

}  // namespace

// Sizes scale with the width through u, while the picture and button centres are fractions of the
// height. On a 540 by 960 screen u is 1, the margin is 18 and a picture of unknown size is 504
// wide and about 264 high, centred at y 614. The headline hangs from the picture's bottom edge,
// and the reward bar and its text stack upwards from the button.
AdLayout layoutAd(const AdPresentation& ad, float w, float h) {
    float u = w / kReferenceWidth;
    float margin = 18 * u;
    AdLayout l;
    l.badge = boxAt(margin, h - margin - 34 * u, 64 * u, 34 * u);
    float corner = 64 * u;
    l.corner = boxAt(w - margin - corner, h - margin - corner, corner, corner);

    float pictureW = w - 2 * margin;
    float pictureH = pictureW / aspectOf(ad.pictureWidth, ad.pictureHeight, kDefaultAspect);
    // A very tall creative must still leave room for the headline and the button.
    pictureH = std::min(pictureH, h * 0.45f);
    l.picture = centred({w * 0.5f, h * 0.64f}, pictureW, pictureH);
    l.headline = boxAt(margin * 2, l.picture.min.y - 24 * u - 110 * u, w - margin * 4, 110 * u);
    l.callToAction = centred({w * 0.5f, h * 0.17f}, 300 * u, 92 * u);
    l.rewardBar = centred({w * 0.5f, l.callToAction.max.y + 70 * u}, 360 * u, 36 * u);
    l.rewardText = boxAt(margin, l.rewardBar.max.y + 6 * u, w - 2 * margin, 40 * u);
    return l;
}

// A banner spans the full width and its height follows from the picture's ratio: 540 wide with the
// default ratio of 6.4 gives about 84.
UiBox bannerBox(const AdBanner& banner, float w, float h) {
    float bh = w / aspectOf(banner.pictureWidth, banner.pictureHeight, kDefaultBannerAspect);
    return banner.atTop ? boxAt(0, h - bh, w, bh) : boxAt(0, 0, w, bh);
}

void AdLayer::update(double realSeconds) {
    // Time is passed on only while an ad is up, and a zero or negative step is dropped.
    if (realSeconds > 0 && screen_.presentation()) screen_.advance(realSeconds);
}

std::uint64_t AdLayer::signature(bool& moving) {
    // The full-screen ad is not part of the hash, because its countdown changes with time; callers
    // learn of it through this flag instead.
    moving = screen_.presentation().has_value();
    std::uint64_t hash = 1469598103934665603ull;
    auto fold = [&hash](std::string_view s) {
        for (unsigned char c : s) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        // Closes each string with a byte that valid UTF-8 never contains, so that "ab" then "c"
        // does not feed the same bytes as "a" then "bc".
        hash ^= 0xff;
        hash *= 1099511628211ull;
    };
    for (const AdBanner& banner : screen_.banners()) {
        fold(banner.picture);
        fold(banner.title);
        fold(banner.callToAction);
        fold(banner.atTop ? "top" : "bottom");
    }
    return hash;
}

void AdLayer::draw(AdPainter& r, float w, float h) {
    // The pointer methods are given no size and lay out with width_ and height_, so the size has
    // to be handed over at each draw for presses to match the picture.
    setScreenSize(w, h);
    for (const AdBanner& banner : screen_.banners()) drawBanner(r, banner, w, h);

    std::optional<AdPresentation> ad = screen_.presentation();
    if (!ad) return;
    float u = w / kReferenceWidth;
    AdLayout l = layoutAd(*ad, w, h);
    // The backdrop is opaque and comes after the banners, so a full-screen ad hides them;
    // pointerDown likewise asks for the ad first.
    r.fillRect({{0, 0}, {w, h}}, kBackdrop);

    // Grown by 4 units on each side and drawn first, so the picture on top leaves a rim showing.
    r.fillRect(shrink(l.picture, -4 * u), kPictureFrame);
    r.drawPicture(ad->picture, l.picture, kWhite);
    r.fillRect(l.badge, kBadge);
    r.drawText("Ad", l.badge, 22 * u, kBadgeText, engine::UiText::Alignment::Center, kBoldFont);
    r.drawText(ad->headline, l.headline, 28 * u, kHeadline, engine::UiText::Alignment::Top, kBoldFont);
    r.drawPicture("art/ui/button_green", l.callToAction, kWhite);
    r.drawText(ad->callToAction, shrink(l.callToAction, 8 * u), 34 * u, kWhite, engine::UiText::Alignment::Center,
               kBoldFont);

    double total = ad->elapsedSeconds + ad->secondsLeft;
    // The share of time still to run, 0 when the ad has no length. With 10 seconds gone and 20
    // left it is about 0.67, so the ring is two thirds full and the reward bar one third.
    float left = total > 0 ? static_cast<float>(ad->secondsLeft / total) : 0.0f;
    if (ad->kind == AdPresentation::Kind::Rewarded) {
        std::string line =
            ad->rewardEarned
                ? "Reward earned! Close the ad to collect it"
                : "Reward in " + std::to_string(static_cast<int>(std::ceil(std::max(ad->secondsLeft, 0.0)))) + " s";
        r.drawText(line, l.rewardText, 24 * u, kRewardText, engine::UiText::Alignment::Center, kBoldFont);
        r.drawPicture("art/ui/progress_back", l.rewardBar, kWhite);
        float done = 1.0f - left;
        if (done > 0) {
            UiBox fill = l.rewardBar;
            // Never narrower than tall, so the rounded ends keep their shape.
            fill.max.x = fill.min.x + std::max(fill.height(), fill.width() * done);
            r.drawPicture("art/ui/progress_fill", fill, kWhite);
        }
    }

    // The close button and the countdown share one corner box, and pointerDown tests the same
    // canClose, so the corner reacts only once the button is what it shows.
    if (ad->canClose) {
        r.drawPicture("art/icons/close", l.corner, kWhite);
    } else {
        r.drawPicture("art/ui/countdown_ring", l.corner, kRingTrack);
        r.drawPictureRadial("art/ui/countdown_ring", l.corner, left, kRing);
        // Rounded up, so 0.2 seconds left still reads 1, and 0 appears only when the time is up.
        int seconds = static_cast<int>(std::ceil(std::max(ad->secondsLeft, 0.0)));
        r.drawText(std::to_string(seconds), l.corner, 28 * u, kWhite, engine::UiText::Alignment::Center, kBoldFont);
    }
}

bool AdLayer::pointerDown(Vec2 p) {
    // A further press before the release does not change the owner; it goes wherever the first one
    // went.
    if (owner_ != Owner::None) return owner_ != Owner::Game;
    if (std::optional<AdPresentation> ad = screen_.presentation()) {
        owner_ = Owner::Ad;
        // The ad takes presses anywhere on the screen, but only one that starts on the visible
        // close button can close it. A press made just before closing is allowed does nothing on
        // release, even if closing is allowed by then.
        pressedClose_ = ad->canClose && inside(layoutAd(*ad, width_, height_).corner, p);
        return true;
    }
    std::vector<AdBanner> banners = screen_.banners();
    for (std::size_t i = 0; i < banners.size(); ++i) {
        if (inside(bannerBox(banners[i], width_, height_), p)) {
            owner_ = Owner::Banner;
            pressedBanner_ = i;
            return true;
        }
    }
    // The game's press is recorded too, so its moves and release still reach it if an ad opens
    // meanwhile.
    owner_ = Owner::Game;
    return false;
}

bool AdLayer::pointerMove(Vec2 /*position*/) {
    if (owner_ == Owner::Ad || owner_ == Owner::Banner) return true;
    // Hovering over an ad is nobody's business but the ad's.
    return owner_ == Owner::None && screen_.presentation().has_value();
}

bool AdLayer::pointerUp(Vec2 p) {
    Owner owner = owner_;
    // Cleared before anything else, so every path below leaves the layer ready for the next press.
    owner_ = Owner::None;
    switch (owner) {
        case Owner::None:
            return screen_.presentation().has_value();
        case Owner::Game:
            return false;
        case Owner::Ad:
            if (pressedClose_) {
                std::optional<AdPresentation> ad = screen_.presentation();
                // Checked again at release: the ad may have gone since the press, and sliding off
                // the button cancels the close.
                if (ad && ad->canClose && inside(layoutAd(*ad, width_, height_).corner, p)) screen_.close();
            }
            pressedClose_ = false;
            return true;
        case Owner::Banner: {
            std::vector<AdBanner> banners = screen_.banners();
            // The list is fetched anew and may have become shorter since the press, so the index
            // is checked before it is used. Releasing outside the banner cancels the click, but
            // the event is still kept from the game.
            if (pressedBanner_ < banners.size() && inside(bannerBox(banners[pressedBanner_], width_, height_), p))
                screen_.clickBanner(pressedBanner_);
            return true;
        }
    }
    return false;
}

bool AdLayer::backKey() {
    std::optional<AdPresentation> ad = screen_.presentation();
    if (!ad) return false;
    // As on a phone: the back key closes the ad once closing is allowed, and never reaches the game.
    if (ad->canClose) screen_.close();
    return true;
}

}  // namespace frontend
