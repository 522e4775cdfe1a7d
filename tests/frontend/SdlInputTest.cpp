/*
 * Checks the path from SDL events to the game's input: letterbox() places the game area in the
 * output, ScreenMapping turns window points and touch fractions into pixels of that area with y
 * upwards, and SdlInput feeds the result to an engine::Input. The event tests pass hand-built
 * events to handle() and call beginFrame() before they read buttons, keys or positions from the
 * Input.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "frontend/SdlInput.h"

namespace {

using frontend::letterbox;
using frontend::ScreenMapping;

TEST(Letterbox, FitsThePortraitAreaInsideAnyOutput) {
    struct Case {
        int w, h;
        SDL_Rect want;
    };
    // For 1000x960 the full height allows a width of 960 * 9 / 16 = 540, and the 460 columns left
    // over are halved into x = 230.
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},      // exactly 9:16
        {1080, 1920, {0, 0, 1080, 1920}},  // the same on a dense screen
        {1000, 960, {230, 0, 540, 960}},   // wide: bars left and right
        {540, 1200, {0, 120, 540, 960}},   // tall: bars above and below
        {0, 0, {0, 0, 1, 1}},              // a minimised window never gives an empty area
    };
    for (const Case& c : cases) {
        SDL_Rect r = letterbox(c.w, c.h);
        EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
    }
}

TEST(ScreenMapping, WindowPointsBecomeBottomLeftPixelsOfTheGameArea) {
    // A dense screen (2 pixels per point) with a window wider than 9:16: the area is letterboxed.
    ScreenMapping m;
    m.windowW = 500;
    m.windowH = 480;
    m.outputW = 1000;
    m.outputH = 960;
    m.viewport = letterbox(m.outputW, m.outputH);  // {230, 0, 540, 960}
    // Window point 115 is output pixel 230, the area's left edge, so x is 0; the top row becomes y
    // = 960 because y counts from the bottom.
    engine::Vec2 topLeft = m.fromWindow(115, 0);
    EXPECT_FLOAT_EQ(topLeft.x, 0.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 960.0f);
    engine::Vec2 bottomRight = m.fromWindow(385, 480);
    EXPECT_FLOAT_EQ(bottomRight.x, 540.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, 0.0f);
    // Touch positions are fractions of the whole output, bars included: 0.5 * 1000 - 230 = 270,
    // and 960 - 0.25 * 960 = 720.
    engine::Vec2 touch = m.fromTouch(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(touch.x, 270.0f);
    EXPECT_FLOAT_EQ(touch.y, 720.0f);
}

// A nonzero which matters only for SDL_TOUCH_MOUSEID, by which SDL marks mouse events it makes
// from touches.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

// The mapping is one to one without bars, so expected positions differ from the event's only by
// the flipped y. The Input is declared before the SdlInput that is built on it, as members are
// constructed in that order.
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenMapping m;
        m.windowW = m.outputW = 540;
        m.windowH = m.outputH = 960;
        m.viewport = {0, 0, 540, 960};
        sdl.setMapping(m);
    }
    engine::Input input;
    frontend::SdlInput sdl{input};
};

TEST_F(SdlInputTest, LeftMouseButtonIsFire1WithFlippedPosition) {
    sdl.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 60));
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Fire1"));
    EXPECT_FLOAT_EQ(input.pointerPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(input.pointerPosition().y, 900.0f);
    sdl.handle(mouseButton(SDL_MOUSEBUTTONUP, 120, 60));
    input.beginFrame();
    EXPECT_TRUE(input.getButtonUp("Fire1"));

    // Fire1 was released in the frame before, so a press seen here could only come from the right
    // button.
    sdl.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 60, SDL_BUTTON_RIGHT));
    input.beginFrame();
    EXPECT_FALSE(input.getButtonDown("Fire1")) << "only the left button draws";
}

TEST_F(SdlInputTest, FirstFingerIsFire1AndItsMouseEchoIsIgnored) {
    // The id is 7 rather than 0, so the pointer must follow whichever finger came down first, not
    // a fixed id.
    sdl.handle(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    sdl.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    sdl.handle(finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));  // a second finger
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Fire1"));
    EXPECT_FLOAT_EQ(input.pointerPosition().x, 270.0f);

    // Following finger 8 would put x at 0.1 * 540 = 54 and end the press.
    sdl.handle(finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f));
    sdl.handle(finger(SDL_FINGERUP, 8, 0.1f, 0.1f));
    input.beginFrame();
    EXPECT_TRUE(input.getButton("Fire1")) << "the second finger neither moves nor lifts the pointer";
    EXPECT_FLOAT_EQ(input.pointerPosition().x, 270.0f);

    // Motion and lift arrive within one frame, and the release must still report the last
    // position, 0.25 * 540 = 135.
    sdl.handle(finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f));
    sdl.handle(finger(SDL_FINGERUP, 7, 0.25f, 0.5f));
    input.beginFrame();
    EXPECT_TRUE(input.getButtonUp("Fire1"));
    EXPECT_FLOAT_EQ(input.pointerPosition().x, 135.0f);
}

TEST_F(SdlInputTest, EscapeAndBackAreTheBackKeyAndClosingQuits) {
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        sdl.handle(key(k));
        input.beginFrame();
        EXPECT_TRUE(input.backKeyDown()) << k;
    }
    // No key-up was sent for the earlier presses, so this also needs a back press to lapse by
    // itself at the next beginFrame().
    sdl.handle(key(SDLK_ESCAPE, 1));
    sdl.handle(key(SDLK_SPACE));
    input.beginFrame();
    EXPECT_FALSE(input.backKeyDown()) << "held-key repeats and other keys are not the back key";

    // The quit request is read from SdlInput itself, straight after handle() and without a new
    // frame.
    EXPECT_FALSE(sdl.quitRequested());
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    sdl.handle(close);
    EXPECT_TRUE(sdl.quitRequested());
}

}  // namespace
