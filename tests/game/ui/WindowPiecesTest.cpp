/*
 * Puts the small window parts (a message that closes itself, a loader, a pressable button and two
 * timers) into a running scene and checks them at chosen moments of the virtual clock. A scene
 * test builds its own harness, acts on one object, runs frames and then looks at visibility,
 * scale, clicks or object life, often just before and just after the moment something is due. The
 * button tests share a helper that counts clicks, and a button needs one frame after its creation
 * before it can be touched.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UiEventSystem.h"
#include "game/ui/ButtonSound.h"
#include "game/ui/DestroyTime.h"
#include "game/ui/FadeTime.h"
#include "game/ui/Loader.h"
#include "game/ui/PopUpText.h"
#include "game/ui/WindowHarness.h"

using uiharness::WindowHarness;

namespace {

// Returned as a temporary, so the harness is built directly in the caller's variable and the
// pointers it keeps into its own scene stay valid.
WindowHarness piecesHarness() {
    return WindowHarness({"prefabs/Windows/PopUpText", "prefabs/Windows/Loader", "prefabs/Windows/Buttoned"});
}

// A button made in code: a ButtonSound on an object of the given scale, counting its clicks.
struct CountedButton {
    // The click listener captures this, so the object must stay where it was built; a copy would
    // leave the count going to the old one.
    explicit CountedButton(WindowHarness& h, engine::Vec3 scale = {1, 1, 1}) {
        engine::GameObject& g = h.engine.createObject("Button", h.canvas);
        g.transform().setLocalScale(scale);
        button = &g.addComponent<ButtonSound>();
        button->m_OnClick.add([this] { ++clicks; });
        h.frame();  // its start hook hooks it to the pointer
        trigger = g.getComponent<engine::PointerTrigger>();
    }
    // Calls the pointer-down listeners directly, without hit testing; the template button test
    // below takes the full pointer route.
    void touch() { trigger->onPointerDown.invoke(); }

    ButtonSound* button = nullptr;
    engine::PointerTrigger* trigger = nullptr;
    int clicks = 0;
};

}  // namespace

TEST(PopUpTextTest, ShowsItsMessageAndClosesItselfAfterTwoSeconds) {
    WindowHarness h = piecesHarness();
    BaseWindow* w = h.manager->ShowOnly("PopUpText", false, nullptr, {std::string("AD ERROR SHOW")});
    auto* popUp = dynamic_cast<PopUpText*>(w);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->text->text, "AD ERROR SHOW");
    const engine::Ref<PopUpText> ref = popUp;
    // 87 frames, still fully opaque. Six more reach 1.55 s, where the window is fading, and the
    // last 30 reach 2.05 s, where it is gone.
    h.run(1.45);
    EXPECT_TRUE(popUp->isVisible);
    EXPECT_FLOAT_EQ(popUp->canvasGroup->alpha, 1.0f);
    h.run(0.1);
    EXPECT_FALSE(popUp->isVisible);
    EXPECT_LT(popUp->canvasGroup->alpha, 1.0f);
    h.run(0.5);
    EXPECT_FALSE(ref.alive());
}

TEST(PopUpTextTest, TheTextFormOfOtherParameterKinds) {
    EXPECT_EQ(windowParamText(std::any(42)), "42");
    // std::any keeps a literal as const char*, a different held type from the std::string passed
    // in the test above.
    EXPECT_EQ(windowParamText(std::any("literal")), "literal");
    EXPECT_EQ(windowParamText(std::any(true)), "True");
    EXPECT_EQ(windowParamText(std::any()), "");
}

TEST(LoaderTest, AShownLoaderClosedByForceIsGoneWithoutMovingTheQueue) {
    WindowHarness h = piecesHarness();
    BaseWindow* loader = h.manager->ShowOnly("Loader", false);
    ASSERT_NE(dynamic_cast<Loader*>(loader), nullptr);
    h.manager->AddWindow("PopUpText");
    const engine::Ref<BaseWindow> ref = loader;
    loader->OnDeactivated(true);
    h.frame();
    EXPECT_FALSE(ref.alive());
    // The queued PopUpText still waits and nothing is current: the forced close did not bring up
    // the next window.
    EXPECT_EQ(h.manager->windowQueue.size(), 1u);
    EXPECT_EQ(h.manager->Current.get(), nullptr);
}

TEST(ButtonSoundTest, ATouchDuringThePressSoundsAgainButClicksOnce) {
    WindowHarness h = piecesHarness();
    CountedButton b(h);
    const int before = h.audio().playCount(SoundManager::SOUND_BUTTON_DEFAULT);
    b.touch();
    h.run(0.1);
    b.touch();
    EXPECT_EQ(h.audio().playCount(SoundManager::SOUND_BUTTON_DEFAULT), before + 2);
    // Now 0.25 s after the first touch, and 0.35 s after the next run. A press restarted by the
    // second touch would click only at 0.397 s, so the click seen at 0.35 s belongs to the first.
    h.run(0.15);
    EXPECT_EQ(b.clicks, 0);  // the click comes 0.297 s after the touch
    h.run(0.1);
    EXPECT_EQ(b.clicks, 1);
    h.run(0.5);
    EXPECT_EQ(b.clicks, 1);
}

TEST(ButtonSoundTest, ATouchAfterThePressHasEndedClicksAgain) {
    WindowHarness h = piecesHarness();
    CountedButton b(h);
    b.touch();
    h.run(0.4);
    // The flag reads false once the press is over, whatever its name suggests.
    EXPECT_FALSE(b.button->_isAnimationComplete);
    b.touch();
    h.run(0.4);
    EXPECT_EQ(b.clicks, 2);
}

TEST(ButtonSoundTest, TheSquashAddsOffsetsToTheScaleAndEndsWhereItBegan) {
    WindowHarness h = piecesHarness();
    CountedButton b(h, {2, 2, 1});
    b.touch();
    // One tick of 0.06 s, because that is 3.6 frames and whole frames would miss the end of the
    // step. The expected scale is 2 + 0.14028 across and 2 - 0.07728 down.
    h.engine.tick(0.06);  // exactly the first step
    const engine::Vec3 first = b.button->transform().localScale();
    EXPECT_NEAR(first.x, 2.14028f, 1e-4f);
    EXPECT_NEAR(first.y, 1.92272f, 1e-4f);
    EXPECT_FLOAT_EQ(first.z, 1.0f);
    h.run(0.4);
    EXPECT_TRUE(b.button->transform().localScale() == engine::Vec3(2, 2, 1));
}

TEST(ButtonSoundTest, ADisabledButtonAtTheEndOfTheSquashDoesNotClick) {
    WindowHarness h = piecesHarness();
    CountedButton b(h);
    b.touch();
    h.run(0.1);
    b.button->setEnabled(false);
    h.run(0.4);
    EXPECT_EQ(b.clicks, 0);
}

TEST(ButtonSoundTest, WithoutASoundManagerItStillAnimatesAndClicks) {
    WindowHarness h = piecesHarness();
    // h.sound dangles from here on, so the test goes through the hub instead.
    h.engine.destroy(&h.sound->gameObject());
    h.frame();
    ASSERT_EQ(h.hub->_soundManager, nullptr);
    CountedButton b(h);
    b.touch();
    h.run(0.4);
    EXPECT_EQ(b.clicks, 1);
}

TEST(ButtonSoundTest, APressRunsOnRealTimeAndClicksWhileTheGameTimeIsStopped) {
    WindowHarness h = piecesHarness();
    h.engine.setTimeScale(0.0f);
    CountedButton b(h, {2, 2, 1});
    b.touch();
    h.engine.tick(0.06);
    EXPECT_NEAR(b.button->transform().localScale().x, 2.14028f, 1e-4f) << "the squash stood still";
    // 0.26 s after the touch, before the click is due; the next run reaches 0.36 s.
    h.run(0.2);
    EXPECT_EQ(b.clicks, 0);
    h.run(0.1);
    EXPECT_EQ(b.clicks, 1);
    h.run(0.1);
    EXPECT_FALSE(b.button->_isAnimationComplete);
    EXPECT_TRUE(b.button->transform().localScale() == engine::Vec3(2, 2, 1));
}

TEST(ButtonSoundTest, ATemplateButtonPressedThroughThePointerClosesItsWindow) {
    WindowHarness h = piecesHarness();
    BaseWindow* w = h.manager->show("Buttoned");
    h.run(0.6);
    engine::GameObject* close = w->gameObject().findChild("Close");
    std::optional<engine::UiBox> rect = engine::uiScreenRect(*close);
    ASSERT_TRUE(rect.has_value());
    engine::UiEventSystem ui;
    ui.pointerDown(h.engine, rect->center());
    ui.pointerUp(h.engine, rect->center());
    // The release does not close the window yet: the click waits for the press animation, and 0.35
    // s covers it.
    EXPECT_TRUE(w->isVisible);
    h.run(0.35);
    EXPECT_FALSE(w->isVisible);
    EXPECT_TRUE(w->_isDeactiveted);
}

TEST(TimersTest, FadeTimeFadesItsTextTenSecondsAfterStart) {
    WindowHarness h = piecesHarness();
    engine::GameObject& g = h.engine.createObject("Hint", h.canvas);
    auto& text = g.addComponent<engine::UiText>();
    g.addComponent<FadeTime>().tmpText = &text;
    // 600 frames with the text untouched; the fade is halfway at about 11 s and finished by 12.1
    // s.
    h.run(10.0);
    EXPECT_FLOAT_EQ(text.color.a, 1.0f);
    h.run(1.0);
    EXPECT_GT(text.color.a, 0.1f);
    EXPECT_LT(text.color.a, 0.9f);
    h.run(1.1);
    EXPECT_FLOAT_EQ(text.color.a, 0.0f);
}

TEST(TimersTest, DestroyTimeRemovesItsObjectAfterOneSecondOfRealTime) {
    WindowHarness h = piecesHarness();
    h.engine.setTimeScale(0.0f);
    engine::GameObject& g = h.engine.createObject("Spark");
    g.addComponent<DestroyTime>();
    const engine::Ref<engine::GameObject> ref = &g;
    h.run(0.9);
    EXPECT_TRUE(ref.alive());
    h.run(0.15);
    EXPECT_FALSE(ref.alive());
}
