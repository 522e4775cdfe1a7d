/*
 * Checks what the ad layer paints without a window or a renderer. A fake ad source hands out
 * preset banners and a preset full-screen ad, the layer draws them on a 390 x 693 screen, and a
 * recording painter turns the paint calls into a list of strings and boxes. The tests then search
 * that list by exact text, so they depend on picture paths and wording but not on pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/AdLayer.h"

using frontend::AdBanner;
using frontend::AdPresentation;

namespace {

// Tests set the two fields directly; time, closing and clicks do nothing here because these tests
// only draw.
class FakeAds : public frontend::AdScreen {
public:
    std::optional<AdPresentation> shown;
    std::vector<AdBanner> strips;
    std::optional<AdPresentation> presentation() override { return shown; }
    void advance(double) override {}
    bool close() override { return false; }
    std::vector<AdBanner> banners() override { return strips; }
    void clickBanner(std::size_t) override {}
};

// Every call the ads made, as "kind what", with the box and the radial fill of the last ones.
class RecordingPainter : public frontend::AdPainter {
public:
    struct Call {
        // The kind is part of the string, so "picture x" and "radial x" stay distinct when
        // searched.
        std::string what;
        engine::UiBox box;
        float fill = 0.0f;
    };
    // Kept in paint order, so the front entry is what lies underneath the rest.
    std::vector<Call> calls;

    void fillRect(const engine::UiBox& box, const engine::Color&) override { calls.push_back({"rect", box}); }
    void drawPicture(std::string_view path, const engine::UiBox& box, const engine::Color&) override {
        calls.push_back({"picture " + std::string(path), box});
    }
    void drawPictureRadial(std::string_view path, const engine::UiBox& box, float fill, const engine::Color&) override {
        calls.push_back({"radial " + std::string(path), box, fill});
    }
    void drawText(std::string_view utf8, const engine::UiBox& box, float, const engine::Color&,
                  engine::UiText::Alignment, std::string_view) override {
        calls.push_back({"text " + std::string(utf8), box});
    }
    // Matches the whole string and gives the first hit, or null. The pointer looks into calls, so
    // it must not be used after another draw or a clear.
    [[nodiscard]] const Call* find(const std::string& what) const {
        for (const Call& c : calls)
            if (c.what == what) return &c;
        return nullptr;
    }
    [[nodiscard]] int count(const std::string& what) const {
        int n = 0;
        for (const Call& c : calls) n += c.what == what ? 1 : 0;
        return n;
    }
};

constexpr float kW = 390;
constexpr float kH = 693;

}  // namespace

// The ads are drawn through the painter alone, so any renderer that paints its four calls (the desktop's,
// the browser's canvas) shows the same banner and the same full-screen ad.
TEST(AdLayer, ABannerIsItsStripWithTheNameAndTheButtonsWords) {
    FakeAds ads;
    ads.strips = {{"ads/pelican_post_banner", 640, 100, false, "Pelican Post", "Play free"}};
    frontend::AdLayer layer{ads};
    RecordingPainter painter;
    layer.draw(painter, kW, kH);
    const auto* strip = painter.find("picture ads/pelican_post_banner");
    ASSERT_NE(strip, nullptr);
    EXPECT_FLOAT_EQ(strip->box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(strip->box.width(), kW);
    // The strip keeps its picture's shape at full width: 390 * 100 / 640 is about 60.9 high.
    EXPECT_NEAR(strip->box.height(), kW * 100 / 640, 1e-3);
    EXPECT_EQ(painter.count("text Pelican Post"), 2) << "white on its shadow";
    EXPECT_EQ(painter.count("text Play free"), 2);
    EXPECT_EQ(painter.find("rect"), nullptr) << "no full-screen ad, no backdrop";
}

TEST(AdLayer, AFullScreenAdCountsDownOnItsRingUntilItCanBeClosed) {
    FakeAds ads;
    AdPresentation ad;
    ad.headline = "Pelican Post: deliver the mail";
    ad.callToAction = "Play free";
    ad.picture = "ads/pelican_post";
    // The ring shows the share of the countdown still to run: 3 / (1 + 3) = 0.75.
    ad.elapsedSeconds = 1.0;
    ad.secondsLeft = 3.0;
    ads.shown = ad;
    frontend::AdLayer layer{ads};
    RecordingPainter painter;
    layer.draw(painter, kW, kH);
    ASSERT_FALSE(painter.calls.empty());
    EXPECT_EQ(painter.calls.front().what, "rect") << "the backdrop goes first, over the game";
    const auto* ring = painter.find("radial art/ui/countdown_ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_FLOAT_EQ(ring->fill, 0.75f) << "three of the four seconds are left";
    EXPECT_NE(painter.find("text 3"), nullptr);
    EXPECT_NE(painter.find("text Ad"), nullptr);
    EXPECT_EQ(painter.find("picture art/icons/close"), nullptr);

    ad.secondsLeft = 0.0;
    ad.elapsedSeconds = 4.0;
    ad.canClose = true;
    // The fake holds a copy, so the edited ad has to be assigned again before the same layer draws
    // it.
    ads.shown = ad;
    // Without this the ring recorded by the first draw would still be found below.
    painter.calls.clear();
    layer.draw(painter, kW, kH);
    EXPECT_NE(painter.find("picture art/icons/close"), nullptr);
    EXPECT_EQ(painter.find("radial art/ui/countdown_ring"), nullptr);
}
