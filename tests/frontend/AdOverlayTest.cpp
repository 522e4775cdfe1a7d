/*
 * Checks the ad overlay from two sides: the pixels it leaves over a rendered scene, and the SDL
 * events it keeps from the game. The pixel tests load a scene, hook the overlay into the renderer
 * and compare colours before and after an ad is set. The input tests send made-up events through
 * the dispatcher and then ask the engine's input what the game noticed. Both read a fake ad source
 * whose state the tests change directly, on a 270 x 480 screen with y counted up from the bottom.
 */
#include <gtest/gtest.h>

#include "FrontendTestSupport.h"
#include "engine/input/Input.h"
#include "frontend/AdOverlay.h"
#include "frontend/SdlInput.h"

using fetest::expectColor;
using fetest::Rgba;
using frontend::AdBanner;
using frontend::AdPresentation;

namespace {

// Stands in for the ad source and logs what the overlay asks of it: successful closes, the sum of
// the seconds passed on, and the clicked banner indices in order.
class FakeAds : public frontend::AdScreen {
public:
    std::optional<AdPresentation> shown;
    std::vector<AdBanner> strips;
    int closes = 0;
    double advanced = 0;
    std::vector<std::size_t> clicked;

    std::optional<AdPresentation> presentation() override { return shown; }
    void advance(double seconds) override { advanced += seconds; }
    // Refuses while the countdown runs, and takes the ad off the screen on success. A release that
    // closes the ad is therefore followed by events that arrive with no ad showing.
    bool close() override {
        if (!shown || !shown->canClose) return false;
        ++closes;
        shown.reset();
        return true;
    }
    std::vector<AdBanner> banners() override { return strips; }
    void clickBanner(std::size_t index) override { clicked.push_back(index); }
};

// Either state describes a three-second countdown: 1 s gone and 2 s left while closing is refused,
// or 3 s gone and none left.
AdPresentation interstitial(bool canClose) {
    AdPresentation ad;
    ad.kind = AdPresentation::Kind::Interstitial;
    ad.headline = "Pelican Post";
    ad.callToAction = "Play free";
    ad.picture = "ads/pelican_post";
    ad.pictureWidth = 600;
    ad.pictureHeight = 314;
    ad.elapsedSeconds = canClose ? 3.0 : 1.0;
    ad.secondsLeft = canClose ? 0.0 : 2.0;
    ad.canClose = canClose;
    return ad;
}

AdBanner pelicanBanner() {
    return {"ads/pelican_post_banner", 640, 100, false, "Pelican Post", "Play free"};
}

constexpr int kW = 270;
constexpr int kH = 480;

// ---- drawing ----

class AdPixels : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        makeEngine(kW, kH);
        load("DrawOrder.json");
        // The callback reads the overlay again at each draw, so a test just changes ads and calls
        // draw() once more.
        renderer->setOverlay([this](frontend::SdlRenderer& r, engine::Engine& e) {
            overlay.draw(r, e.screenWidth(), e.screenHeight());
        });
    }
    // Pixels of the close button's blue inside the corner box.
    int closeBluePixels() {
        // Needs an ad in ads.shown, since the optional is dereferenced without a check.
        engine::UiBox corner = frontend::layoutAd(*ads.shown, kW, kH).corner;
        int n = 0;
        for (int y = static_cast<int>(corner.min.y); y < static_cast<int>(corner.max.y); ++y)
            for (int x = static_cast<int>(corner.min.x); x < static_cast<int>(corner.max.x); ++x) {
                Rgba p = pixel(x, y);
                // Each channel may be off by up to 19, which leaves room for blending and
                // filtering in the scaled icon.
                if (std::abs(p.r - 0x3b) < 20 && std::abs(p.g - 0x8f) < 20 && std::abs(p.b - 0xd6) < 20) ++n;
            }
        return n;
    }
    FakeAds ads;
    frontend::AdOverlay overlay{ads};
};

TEST_F(AdPixels, FullScreenAdCoversTheWorldTheHudAndTheWindows) {
    draw();
    expectColor(pixel(10, 40), {128, 0, 0, 255}, 3, "the field, before the ad");
    ads.shown = interstitial(false);
    draw();
    // The field, the HUD and the canvas's window all lie under the ad's opaque backdrop.
    for (auto [x, y, what] : {std::tuple{10, 40, "field"}, {10, 440, "HUD"}, {80, 440, "window"}})
        expectColor(pixel(x, y), {15, 23, 36, 255}, 3, what);
    engine::UiBox picture = frontend::layoutAd(*ads.shown, kW, kH).picture;
    // Four pixels in from the corner, clear of the picture's edge; max.y is the top because y
    // grows upwards.
    Rgba sky = pixel(static_cast<int>(picture.min.x + 4), static_cast<int>(picture.max.y - 4));
    expectColor(sky, {0x8f, 0xd3, 0xf4, 255}, 12, "the creative's sky in the picture's top left corner");
}

TEST_F(AdPixels, CloseButtonAppearsOnlyOnceClosingIsAllowed) {
    ads.shown = interstitial(false);
    draw();
    EXPECT_EQ(closeBluePixels(), 0) << "only the countdown while closing is refused";
    ads.shown = interstitial(true);
    draw();
    EXPECT_GT(closeBluePixels(), 400) << "the close button in the countdown's place";
}

TEST_F(AdPixels, BannerRunsAcrossTheBottomUnderTheFullScreenAd) {
    ads.strips = {pelicanBanner()};
    draw();
    // Whole-number division gives 27000 / 640 = 42, so the samples below sit at y = 39, inside the
    // strip, and y = 45, above it.
    int stripH = kW * 100 / 640;
    // Top right of the pelican strip is its sky; just above the strip the field shows again.
    expectColor(pixel(kW * 7 / 10, stripH - 3), {0x8f, 0xd3, 0xf4, 255}, 12, "banner sky");
    expectColor(pixel(kW * 7 / 10, stripH + 3), {128, 0, 0, 255}, 3, "field above the banner");
    ads.shown = interstitial(false);
    draw();
    expectColor(pixel(kW * 7 / 10, stripH - 3), {15, 23, 36, 255}, 3, "the full-screen ad hides the banner");
}

// ---- input ----

SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    // Takes window coordinates, as SDL reports them. The which argument tells a real mouse from
    // the mouse events SDL derives from touches, which carry SDL_TOUCH_MOUSEID.
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event finger(Uint32 type, float fx, float fy) {
    SDL_Event e{};
    e.type = type;
    // Down and up share one id, so they count as the same finger.
    e.tfinger.fingerId = 7;
    // SDL gives touch positions as fractions of the window, from 0 to 1, not as pixels.
    e.tfinger.x = fx;
    e.tfinger.y = fy;
    return e;
}
SDL_Event escape() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    return e;
}

class AdInput : public ::testing::Test {
protected:
    void SetUp() override {
        frontend::ScreenMapping m;
        // Window, output and viewport have the same size, so one window unit is one screen pixel.
        m.windowW = m.outputW = kW;
        m.windowH = m.outputH = kH;
        m.viewport = {0, 0, kW, kH};
        sdl.setMapping(m);
        // Nothing is drawn in these tests, so the overlay has to be told the screen size here.
        overlay.setScreenSize(kW, kH);
    }
    void send(const SDL_Event& e) { frontend::dispatchEvent(e, sdl, &overlay); }
    // Takes screen coordinates and converts them to the window's, then presses and releases at the
    // same spot.
    void click(engine::Vec2 screen) {
        engine::Vec2 at = sdl.mapping().toWindow(screen);
        int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        send(mouse(SDL_MOUSEBUTTONDOWN, x, y));
        send(mouse(SDL_MOUSEBUTTONUP, x, y));
    }
    // Always laid out from a closable ad, so a test can aim at the corner even while the ad on
    // screen still refuses to close.
    engine::Vec2 closeButton() const { return frontend::layoutAd(interstitial(true), kW, kH).corner.center(); }
    // What the game saw since the last call.
    struct Seen {
        bool down, up, back;
    };
    // Moves the input on by two frames, so call it once per step and keep the result when several
    // flags matter.
    Seen seen() {
        input.beginFrame();
        Seen s{input.getButtonDown("Fire1"), input.getButtonUp("Fire1"), input.backKeyDown()};
        input.beginFrame();  // a press and release in one frame are carried over to the next
        s.up = s.up || input.getButtonUp("Fire1");
        s.back = s.back || input.backKeyDown();
        return s;
    }

    engine::Input input;
    // Initialised from input, as overlay is from ads, so the declaration order of these members
    // matters.
    frontend::SdlInput sdl{input};
    FakeAds ads;
    frontend::AdOverlay overlay{ads};
};

// The baseline for the tests below: the same click and key do arrive when nothing covers the game.
TEST_F(AdInput, WithoutAnAdEverythingReachesTheGame) {
    click({135, 240});
    send(escape());
    Seen s = seen();
    EXPECT_TRUE(s.down);
    EXPECT_TRUE(s.up);
    EXPECT_TRUE(s.back);
}

TEST_F(AdInput, PressesOnAnAdNeverReachTheGameAndOnlyAnAllowedCloseCloses) {
    struct Case {
        const char* what;
        bool canClose;
        engine::Vec2 at;
        int closes;
    };
    const engine::Vec2 middle{135, 240};
    for (const Case& c : {Case{"middle of the ad", true, middle, 0},
                          Case{"close refused during the countdown", false, closeButton(), 0},
                          Case{"close allowed", true, closeButton(), 1}}) {
        ads.shown = interstitial(c.canClose);
        // The fake is shared by the three cases, so its counter starts again for each.
        ads.closes = 0;
        send(motion(10, 10));
        click(c.at);
        Seen s = seen();
        EXPECT_FALSE(s.down) << c.what;
        // In the last case the ad is already gone after the release, yet that release must still
        // not reach the game.
        EXPECT_FALSE(s.up) << c.what;
        EXPECT_EQ(ads.closes, c.closes) << c.what;
    }
}

TEST_F(AdInput, PressOnCloseReleasedElsewhereDoesNotClose) {
    ads.shown = interstitial(true);
    engine::Vec2 close = sdl.mapping().toWindow(closeButton());
    send(mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(close.x), static_cast<int>(close.y)));
    // Closing takes a press and a release on the button. The release in the middle still belongs
    // to the ad, which took the press.
    send(mouse(SDL_MOUSEBUTTONUP, 135, 240));
    EXPECT_EQ(ads.closes, 0);
    EXPECT_FALSE(seen().up);
}

TEST_F(AdInput, BackKeyBelongsToTheAdAndClosesItOnceAllowed) {
    ads.shown = interstitial(false);
    send(escape());
    EXPECT_FALSE(seen().back);
    EXPECT_EQ(ads.closes, 0);
    ads.shown = interstitial(true);
    send(escape());
    // The key that closes the ad is used up by it; otherwise one press would also act as "back" in
    // the game.
    EXPECT_FALSE(seen().back);
    EXPECT_EQ(ads.closes, 1);
}

// Whoever received the press also receives the release, even if an ad appears in between. Without
// its release the game would be left with a button held down.
TEST_F(AdInput, APressBegunInTheGameEndsInTheGameWhenAnAdComesUp) {
    send(mouse(SDL_MOUSEBUTTONDOWN, 50, 50));
    EXPECT_TRUE(seen().down);
    ads.shown = interstitial(true);
    send(mouse(SDL_MOUSEBUTTONUP, 60, 60));
    EXPECT_TRUE(seen().up) << "the path being drawn still gets its release";
    // The next press is the ad's.
    click({135, 240});
    // The ad is still up, because the earlier release went to the game and closed nothing.
    EXPECT_FALSE(seen().down);
}

TEST_F(AdInput, TouchOnTheCloseButtonClosesAndItsMouseEchoIsIgnored) {
    ads.shown = interstitial(true);
    engine::Vec2 close = sdl.mapping().toWindow(closeButton());
    float fx = close.x / kW, fy = close.y / kH;
    send(finger(SDL_FINGERDOWN, fx, fy));
    send(mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(close.x), static_cast<int>(close.y), SDL_TOUCH_MOUSEID));
    send(finger(SDL_FINGERUP, fx, fy));
    // By now the finger has closed the ad, so this echo comes with no ad on screen and must still
    // be kept from the game.
    send(mouse(SDL_MOUSEBUTTONUP, static_cast<int>(close.x), static_cast<int>(close.y), SDL_TOUCH_MOUSEID));
    EXPECT_EQ(ads.closes, 1);
    Seen s = seen();
    EXPECT_FALSE(s.down);
    EXPECT_FALSE(s.up);
}

TEST_F(AdInput, ClickOnTheBannerOpensItAndTheGameDoesNotSeeIt) {
    ads.strips = {pelicanBanner()};
    engine::UiBox strip = frontend::bannerBox(ads.strips[0], kW, kH);
    click(strip.center());
    EXPECT_EQ(ads.clicked, std::vector<std::size_t>{0});
    EXPECT_FALSE(seen().down);
    // Pressed on the banner, released on the field: nothing opens, and the field never saw a press.
    engine::Vec2 from = sdl.mapping().toWindow(strip.center());
    send(mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(from.x), static_cast<int>(from.y)));
    send(mouse(SDL_MOUSEBUTTONUP, 135, 240));
    // Still the one click from before; the second press added none.
    EXPECT_EQ(ads.clicked.size(), 1u);
    Seen s = seen();
    EXPECT_FALSE(s.down);
    EXPECT_FALSE(s.up);
    // Above the banner the field is the game's.
    click({135, strip.max.y + 20});
    // The strip is about 42 high, so this click lands near y = 62, on the field.
    EXPECT_TRUE(seen().down);
}

TEST(AdOverlayClock, CountdownRunsOnRealTimeOnlyWhileAnAdIsOnScreen) {
    FakeAds ads;
    frontend::AdOverlay overlay{ads};
    overlay.update(0.5);
    // Time that passes without an ad is dropped, not saved up: the total below is 0.25 + 0.25 =
    // 0.5, not 1.0.
    EXPECT_EQ(ads.advanced, 0.0);
    ads.shown = interstitial(false);
    overlay.update(0.25);
    overlay.update(0.25);
    EXPECT_DOUBLE_EQ(ads.advanced, 0.5);
}

}  // namespace
