/*
 * Checks scripted input from its text form to its effect in the game. parseInputScript() turns
 * lines into steps with a delay and an action, and InputScript plays them as update() is called
 * with rising times, looking up objects by path and emitting SDL events. The fixture passes those
 * events to SdlInput, so a click is mapped from engine to window coordinates and back before the
 * game's input sees it. A step whose object does not turn up makes the whole script fail.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FrontendTestSupport.h"
#include "engine/input/Input.h"
#include "engine/io/Log.h"
#include "engine/ui/UiRect.h"
#include "frontend/InputScript.h"
#include "frontend/SdlInput.h"

namespace {

using frontend::ScriptStep;

TEST(ParseInputScript, ReadsEveryStepAndSkipsCommentsAndBlankLines) {
    std::string error;
    auto steps = frontend::parseInputScript(
        "# the window check\n"
        "\n"
        "0 wait PopUpManager 20\n"
        "0.5 key escape until ExitWindow/Panel/Yes 15   # pressed again until it shows\n"
        "1 click-on ExitWindow/Panel/Yes\n"
        "2 click 270 600\n"
        "0 key back\n",
        &error);
    // Stops here on a parse error, since the steps are dereferenced below.
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 5u);
    const auto& s = *steps;
    EXPECT_EQ(s[0].kind, ScriptStep::Kind::Wait);
    EXPECT_EQ(s[0].path, "PopUpManager");
    EXPECT_EQ(s[0].timeout, 20.0);
    EXPECT_EQ(s[1].kind, ScriptStep::Kind::Key);
    EXPECT_EQ(s[1].key, SDLK_ESCAPE);
    EXPECT_EQ(s[1].delay, 0.5);
    EXPECT_EQ(s[1].path, "ExitWindow/Panel/Yes");
    EXPECT_EQ(s[1].timeout, 15.0);
    EXPECT_EQ(s[2].kind, ScriptStep::Kind::ClickOn);
    EXPECT_EQ(s[3].kind, ScriptStep::Kind::Click);
    EXPECT_EQ(s[3].x, 270.0f);
    EXPECT_EQ(s[3].y, 600.0f);
    EXPECT_EQ(s[4].key, SDLK_AC_BACK);
    EXPECT_TRUE(s[4].path.empty());
    EXPECT_EQ(s[4].line, 7);
}

TEST(ParseInputScript, NamesTheLineThatIsNotUnderstood) {
    struct Case {
        const char* text;
        const char* line;
    };
    // In order: no delay, a key name that is not accepted, a click without y, a wait without its
    // time limit, a negative delay, "until" without its limit, a word too many, and an unknown
    // action after two blank lines.
    for (const Case& c :
         {Case{"key escape\n", "line 1"}, Case{"0 wait Foo 1\n1 key space\n", "line 2"}, Case{"1 click 10\n", "line 1"},
          Case{"1 wait Foo\n", "line 1"}, Case{"-1 key escape\n", "line 1"}, Case{"1 key escape until Foo\n", "line 1"},
          Case{"1 click-on A B\n", "line 1"}, Case{"\n\n1 dance\n", "line 3"}}) {
        std::string error;
        EXPECT_FALSE(frontend::parseInputScript(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.line), std::string::npos) << c.text << " -> " << error;
    }
}

// The two directions are checked against each other, not against fixed window positions. The
// window is half as large in points as the output is in pixels, so the factor of 2 has to be
// applied one way and taken back the other.
TEST(ScreenMapping, ToWindowUndoesFromWindow) {
    frontend::ScreenMapping m;
    m.windowW = 700, m.windowH = 600;    // points
    m.outputW = 1400, m.outputH = 1200;  // a high-density screen
    m.viewport = frontend::letterbox(m.outputW, m.outputH);
    for (engine::Vec2 p : {engine::Vec2{0, 0}, engine::Vec2{337.5f, 600}, engine::Vec2{10, 1199}}) {
        engine::Vec2 back = m.fromWindow(m.toWindow(p).x, m.toWindow(p).y);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
}

// Plays a script against the DrawOrder scene (its canvas has a "Window"), feeding the events it makes into
// the game's input the way the app does through SDL's queue.
class ScriptPlayback : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        load("DrawOrder.json");
        // A wider window than the game area: the click must land through the letterbox.
        mapping.windowW = mapping.outputW = 110;
        mapping.windowH = mapping.outputH = 160;
        // The 90-pixel game area leaves a bar of 10 on each side of the 110-pixel window; a click
        // that ignored the bars would land 10 pixels off.
        mapping.viewport = {10, 0, 90, 160};
        sdl.setMapping(mapping);
    }
    std::unique_ptr<frontend::InputScript> play(const char* text) {
        std::string error;
        auto steps = frontend::parseInputScript(text, &error);
        EXPECT_TRUE(steps) << error;
        // The callback refers to the fixture, so a script must not outlive the test that plays it.
        // Each event's type is noted before the event is handed on, which lets tests check the
        // order.
        return std::make_unique<frontend::InputScript>(std::move(*steps), [this](const SDL_Event& e) {
            events.push_back(e.type);
            sdl.handle(e);
        });
    }
    void run(frontend::InputScript& script, double until) {
        // Time starts at 0 on each call, so a second run() on the same script goes through the
        // early times again. The small allowance keeps the last step from being lost to rounding
        // as 0.05 is added up.
        for (double t = 0; t <= until + 1e-9; t += 0.05) script.update(t, *engine, mapping);
    }

    frontend::ScreenMapping mapping;
    // Declared before sdl, which is constructed on it.
    engine::Input input;
    frontend::SdlInput sdl{input};
    std::vector<Uint32> events;
    engine::ScopedLogCapture logs;
};

TEST_F(ScriptPlayback, ClickOnPressesTheCentreOfTheObjectsRectangleAndReleasesIt) {
    auto script = play("0 wait Canvas/Window 1\n0.5 click-on Window\n");
    run(*script, 0.45);
    EXPECT_TRUE(events.empty()) << "nothing before the step's delay";
    // The wait was met at 0, so the click falls due at 0.5, within this run but beyond the 0.45 of
    // the first.
    run(*script, 1.0);
    EXPECT_TRUE(script->finished());
    EXPECT_FALSE(script->failed());
    EXPECT_EQ(events, (std::vector<Uint32>{SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}));
    input.beginFrame();
    auto box = engine::uiScreenRect(*engine->find("Canvas/Window"));
    ASSERT_TRUE(box);
    // SDL mouse events carry whole numbers, so the centre may be off by a fraction of a pixel.
    EXPECT_NEAR(input.pointerPosition().x, box->center().x, 1.0f);
    EXPECT_NEAR(input.pointerPosition().y, box->center().y, 1.0f);
}

TEST_F(ScriptPlayback, KeyUntilPressesAgainUntilTheObjectIsThere) {
    auto script = play("0 key escape until Dialog 10\n");
    run(*script, 4.5);  // pressed at 0, 2 and 4 s
    int presses = static_cast<int>(std::count(events.begin(), events.end(), SDL_KEYDOWN));
    EXPECT_EQ(presses, 3);
    engine->createObject("Dialog");
    // The object is there well before the limit of 10 s, so the step ends as a success.
    script->update(4.6, *engine, mapping);
    EXPECT_TRUE(script->finished());
    EXPECT_FALSE(script->failed());
}

TEST_F(ScriptPlayback, AnObjectThatNeverComesFailsTheScript) {
    for (const char* text : {"0 wait Nowhere 1\n", "0 key escape until Nowhere 1\n", "0 click-on Nowhere\n"}) {
        auto script = play(text);
        // 1.5 s is past the limit of 1 s in the first two scripts; click-on names no limit and
        // must have failed by then too.
        run(*script, 1.5);
        EXPECT_TRUE(script->failed()) << text;
    }
    // The capture collects from all three scripts, so one matching message is enough.
    EXPECT_TRUE(logs.sink().contains("script: line 1: Nowhere"));
}

TEST_F(ScriptPlayback, PathsMatchTheEndOfTheAncestryAndIgnoreCloneMarks) {
    engine::GameObject& clone = engine->createObject("ExitWindow(Clone)", engine->find("Canvas"));
    engine->createObject("Yes", &engine->createObject("Panel", &clone));
    EXPECT_NE(frontend::findByPathTail(*engine, "ExitWindow/Panel/Yes"), nullptr);
    EXPECT_NE(frontend::findByPathTail(*engine, "Canvas/ExitWindow/Panel/Yes"), nullptr);
    EXPECT_EQ(frontend::findByPathTail(*engine, "ExitWindow/Yes"), nullptr) << "ancestors must be direct";
    // Only the ancestor is switched off; "Yes" itself is untouched, so the search has to take
    // inactive ancestors into account.
    clone.setActive(false);
    EXPECT_EQ(frontend::findByPathTail(*engine, "Panel/Yes"), nullptr) << "inactive objects are not there";
}

}  // namespace
