// The top bar's options panel and sound switch, and the letters of the level-complete window, in the
// Main scene.

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "game/level/TopPanel.h"
#include "game/sound/SoundManager.h"
#include "scenarios/level/MainSceneHarness.h"

using mainscene::MainScene;

namespace {

float optionsY(const MainScene& s) {
    return s.engine.find("Canvas/TopPanel/Options")->transform().localPosition().y;
}
float optionsAlpha(const MainScene& s) {
    return s.engine.find("Canvas/TopPanel/Options")->getComponent<engine::CanvasGroup>()->alpha;
}
TopPanel& bar(const MainScene& s) {
    return *s.engine.find("Canvas/TopPanel")->getComponent<TopPanel>();
}

}  // namespace

TEST(TopPanelScenario, OptionsFadeInBeforeDroppingAndMoveBeforeFadingOut) {
    MainScene s;
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kRestY);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 0.0f);

    s.click("TopPanel/Settings");
    s.run(0.1);
    EXPECT_GT(optionsAlpha(s), 0.0f);
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kRestY) << "the panel must be opaque before it moves";
    s.run(0.12);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 1.0f);
    s.click("TopPanel/Settings");  // ignored while it moves
    s.run(1.0);
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kOpenY);
    EXPECT_TRUE(bar(s).isShow);
    EXPECT_FALSE(bar(s).isAnimation);

    s.click("TopPanel/Settings");
    s.run(0.5);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 1.0f) << "closing moves first and fades only after the move";
    s.run(0.55);
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kClosedY);
    EXPECT_FALSE(bar(s).isShow);
    s.run(0.25);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 0.0f);
}

TEST(TopPanelScenario, TwoTapsOnSoundLeaveTheSwitchAsItWasAndSaveTwice) {
    MainScene s;
    SoundManager* sound = s.hub->_soundManager;
    ASSERT_NE(sound, nullptr);
    const bool before = sound->IsPlaySound();
    s.click("TopPanel/Options/Sound");
    EXPECT_EQ(sound->IsPlaySound(), !before);
    EXPECT_EQ(s.profile().options->isPlaySound, !before);
    EXPECT_EQ(s.engine.find("Canvas/TopPanel/Options/Sound")->getComponent<engine::UiImage>()->sprite,
              before ? bar(s).soundoff : bar(s).soundon);
    s.click("TopPanel/Options/Sound");
    EXPECT_EQ(sound->IsPlaySound(), before);
    EXPECT_EQ(s.database->saves.size(), 2u);
}

TEST(AreaCompleteScenario, TheTitleLettersPopInOneAfterAnotherOnceTheWindowHasAppeared) {
    MainScene s;
    s.play();
    s.board().currentLevel->count_complete = 1;
    s.send(GameEvents::HERO_DIE);
    engine::GameObject* third = s.engine.find("Canvas/AreaComplete/Panel/Title/Letter3");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->transform().localScale(), engine::Vec3::zero());
    s.run(0.5 + 0.19);  // the fade-in, then just under two letter delays
    EXPECT_EQ(third->transform().localScale(), engine::Vec3::zero());
    s.run(0.05);
    EXPECT_GT(third->transform().localScale().x, 0.0f);
    s.run(0.3);
    EXPECT_EQ(third->transform().localScale(), engine::Vec3::one());
}
