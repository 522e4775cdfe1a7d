// The exit dialog over a level in the game's Main scene: the level stands still while it is open, the
// back key answers it as "No" does, and what the level decides waits until it has closed.

#include <gtest/gtest.h>

#include <string>

#include "game/flight/Airplane.h"
#include "game/flight/PathMover.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/ExitWindow.h"
#include "scenarios/level/MainSceneHarness.h"

using engine::Vec3;
using mainscene::MainScene;

namespace {

// Presses the back key and lets the hub open the dialog.
ExitWindow* openExitDialog(MainScene& s) {
    s.engine.input().pressBack();
    s.frame();
    BaseWindow* w = s.window(FactoryPanel::EXIT);
    return w ? dynamic_cast<ExitWindow*>(w) : nullptr;
}

PathMover& firstMover(MainScene& s) {
    return *s.board().airplanes.front()->getComponentInChildren<Airplane>()->airplane;
}

}  // namespace

TEST(ExitDialogScenario, TheLevelStandsStillWhileTheDialogIsOpenAndGoesOnWhenItCloses) {
    MainScene s;
    ASSERT_TRUE(s.loaded);
    s.playToFirstSpawn();
    s.run(1.5);
    ASSERT_EQ(s.board().levelStatus, LevelStatus::PLAY);
    PathMover& mover = firstMover(s);
    const float every = static_cast<float>(s.board().currentLevel->time_spawn);

    ASSERT_NE(openExitDialog(s), nullptr);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PAUSE);
    const Vec3 standing = mover.transform().position();
    s.run(every + 1.0);  // past the next spawn and its announcement
    EXPECT_EQ(mover.transform().position(), standing) << "the airplane stands still";
    EXPECT_EQ(s.board().airplanes.size(), 1u) << "no airplane comes";
    EXPECT_FALSE(s.board().nextEntry) << "none is announced";
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PAUSE);

    s.click("ExitWindow/Panel/No");
    s.run(0.6);
    EXPECT_EQ(s.window(FactoryPanel::EXIT), nullptr);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PLAY);
    s.frame();
    EXPECT_NE(mover.transform().position(), standing) << "the airplane flies on";
    // The spawn timer goes on from where it stood: 1.5 s of the interval had passed before the dialog, and
    // about 0.1 s since it closed.
    s.run(every - 1.8);
    EXPECT_EQ(s.board().airplanes.size(), 1u);
    s.run(0.3);
    EXPECT_EQ(s.board().airplanes.size(), 2u);
}

TEST(ExitDialogScenario, TheBackKeyClosesTheDialogAsNoWould) {
    MainScene s;
    int left = 0;
    s.hub->platform().leave = [&left] { ++left; };
    s.playToFirstSpawn();
    s.run(1.5);
    ExitWindow* dialog = openExitDialog(s);
    ASSERT_NE(dialog, nullptr);
    s.run(0.6);
    s.engine.input().pressBack();
    s.frame();
    EXPECT_TRUE(dialog->_isDeactiveted) << "closing, with the usual fade-out";
    s.run(0.6);
    EXPECT_EQ(s.window(FactoryPanel::EXIT), nullptr);
    EXPECT_EQ(s.hub->_popUpShow, nullptr);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PLAY);
    EXPECT_EQ(left, 0) << "the game is not left";
    EXPECT_NE(openExitDialog(s), nullptr) << "the next press opens a new dialog";
}

TEST(ExitDialogScenario, ACrashUnderWayWhenTheDialogOpensEndsTheLevelOnlyAfterItHasClosed) {
    MainScene s;
    s.playToFirstSpawn();
    s.run(1.1);
    ASSERT_EQ(s.board().levelStatus, LevelStatus::PLAY);
    s.board().countDeath = s.board().currentLevel->count_start - s.board().currentLevel->count_complete;
    // Straight at the tower of level 1, which stands at (4.5, 9).
    PathMover& mover = firstMover(s);
    mover.transform().setPosition({4.5f, 0, 5.5f});
    mover.fly({4.5f, 0, 20});
    Airplane& plane = *s.board().airplanes.front()->getComponentInChildren<Airplane>();
    for (int i = 0; i < 120 && plane.getComponent<engine::Rigidbody>()->isKinematic(); ++i) s.frame();
    ASSERT_FALSE(plane.getComponent<engine::Rigidbody>()->isKinematic()) << "the crash has begun";
    s.run(0.3);

    ASSERT_NE(openExitDialog(s), nullptr);
    s.run(5.0);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PAUSE) << "the crash's second stands still too";
    EXPECT_EQ(s.window("LooseLevel"), nullptr);
    EXPECT_TRUE(s.currentWindow().empty());

    s.click("ExitWindow/Panel/No");
    s.run(0.6);
    s.run(1.0);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::LOOSE);
    EXPECT_EQ(s.currentWindow(), "LooseLevel") << "the result opens once the dialog has gone";
}
