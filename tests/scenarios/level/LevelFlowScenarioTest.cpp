// The level flow in the game's Main scene: set-up, play, win, loss, continue, replay and the way past the
// last level, driven through the windows' buttons and the bus on the virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/Resources.h"
#include "engine/ui/Canvas.h"
#include "game/ads/AdManager.h"
#include "game/analytics/ReffererInfo.h"
#include "game/core/GameManager.h"
#include "game/flight/CheckBoxCollider.h"
#include "game/level/TopPanel.h"
#include "game/level/UIManager.h"
#include "scenarios/level/MainSceneHarness.h"

using mainscene::MainScene;

namespace {

// The level number comes from the text in the top bar, which is on a canvas apart from the windows
// and the display.
std::string topBarText(const MainScene& s) {
    return s.engine.find("TopCanvas/TopPanel/Level")->getComponent<engine::UiText>()->text;
}
float hudAlpha(const MainScene& s) {
    return s.engine.find("Canvas/HUD")->getComponent<engine::CanvasGroup>()->alpha;
}
// The text reads landings made, a slash, then landings wanted, as in "0/3".
std::string hudCount(const MainScene& s) {
    return s.engine.find("Canvas/HUD/Landed/Count")->getComponent<engine::UiText>()->text;
}

// Changes the profile in memory without a save. It is meant for the scene's set-up callback, since
// the board picks its first window from this level.
void atLevel(MainScene& s, int level) {
    s.profile().level = level;
}

}  // namespace

TEST(LevelFlowScenario, MainOpensTheStartWindowOfTheProfilesLevelWithEveryReferenceResolved) {
    MainScene s;
    ASSERT_TRUE(s.loaded);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(s.loadErrors.empty()) << s.loadErrors.front();
    EXPECT_EQ(s.currentWindow(), "StartLevel");
    // The level is set up but waits in LOAD until the player presses play.
    EXPECT_EQ(s.board().levelStatus, LevelStatus::LOAD);
    EXPECT_EQ(topBarText(s), "Level 1");
    EXPECT_FLOAT_EQ(hudAlpha(s), 0.0f);
    engine::GameObject* level = s.engine.find("Board/Level");
    // The scenery hangs here as a single child, which is how later checks tell one level from
    // another.
    ASSERT_EQ(level->childCount(), 1u);
    EXPECT_EQ(level->child(0)->name(), "Level1_new");
    // The scenery can't name the board in its own file; the board points the border watch at itself.
    auto* watch = level->child(0)->findChild("BorderWatch")->getComponent<CheckBoxCollider>();
    EXPECT_EQ(watch->board.get(), &s.board());
    EXPECT_EQ(s.window("StartLevel")->gameObject().findChild("Panel/Stage")->getComponent<engine::UiText>()->text,
              "Level #1");
}

TEST(LevelFlowScenario, PlayStartsTheLevelAndTheDelayedPlayArrivesWhileTimeIsStopped) {
    MainScene s;
    // Stopped before play, so a delay that counted scaled time would not run out and the last
    // checks would fail.
    s.engine.setTimeScale(0.0f);
    s.playToFirstSpawn();
    s.frame();
    EXPECT_EQ(s.window("StartLevel"), nullptr);
    EXPECT_EQ(s.eventCount("LevelStart"), 1);
    EXPECT_EQ(s.levelOf("LevelStart"), 1);
    EXPECT_EQ(s.board().airplanes.size(), 1u);
    EXPECT_EQ(s.engine.sky(), "art/skies/Dawn");
    EXPECT_EQ(hudCount(s), "0/3");
    s.board().levelStatus = LevelStatus::PAUSE;  // only the delayed call can bring PLAY back now
    s.run(0.9);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PAUSE);
    // 1.05 s after the pause was forced. With the check at 0.9 s this puts the delay at about one
    // second of real time.
    s.run(0.15);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PLAY);
    EXPECT_FLOAT_EQ(hudAlpha(s), 1.0f);
}

TEST(LevelFlowScenario, TheWaveComesOnRealTimeAndStopsAtCountStart) {
    MainScene s;
    s.engine.setTimeScale(0.0f);  // airplanes stand still, so none is lost while we count
    s.playToFirstSpawn();
    const int start = s.board().currentLevel->count_start;
    const float every = static_cast<float>(s.board().currentLevel->time_spawn);
    // The loop below and the final count of 4 rest on this size of the wave.
    ASSERT_EQ(start, 4);
    for (int n = 1; n <= start; ++n) {
        EXPECT_EQ(s.board().airplanes.size(), static_cast<std::size_t>(n));
        // Each turn stops 0.05 s short of the interval to see that nothing came early, then runs
        // the rest. A turn adds up to exactly one interval, so the margin does not pile up.
        s.run(every - 0.05);
        EXPECT_EQ(s.board().airplanes.size(), static_cast<std::size_t>(n)) << "too early";
        s.run(0.05);
    }
    // Three more intervals pass with the wave complete, and none of them may bring a fifth
    // airplane.
    s.run(3 * every);
    EXPECT_EQ(s.board().airplanes.size(), 4u);
}

// The number of losses allowed is countStart minus countComplete, and the level is lost with the
// first crash beyond it.
struct AllowanceCase {
    int countStart;
    int countComplete;
    int crashes;
    int landings;
    LevelStatus expected;
    const char* window;  // opened by the result, or ""
};

class LevelAllowance : public ::testing::TestWithParam<AllowanceCase> {};

TEST_P(LevelAllowance, CrashesAndLandingsDecideTheLevel) {
    const AllowanceCase c = GetParam();
    MainScene s;
    s.play();
    // The counts are overwritten on the level that is already running, so level 1 serves for every
    // allowance.
    s.board().currentLevel->count_start = c.countStart;
    s.board().currentLevel->count_complete = c.countComplete;
    // The crashes go first. In the case of three crashes and three landings the level is therefore
    // lost before the first landing counts.
    for (int i = 0; i < c.crashes; ++i) s.send(GameEvents::PLANE_CRASH);
    for (int i = 0; i < c.landings; ++i) s.send(GameEvents::HERO_DIE);
    EXPECT_EQ(s.board().levelStatus, c.expected);
    EXPECT_EQ(s.currentWindow(), c.window);
}

// Of 5 airplanes with 3 wanted, two may be lost: two crashes leave the level running and the third
// ends it. Of 3 with 3 wanted none may be lost, so the first crash ends it.
INSTANTIATE_TEST_SUITE_P(Cases, LevelAllowance,
                         ::testing::Values(AllowanceCase{5, 3, 2, 0, LevelStatus::PLAY, ""},
                                           AllowanceCase{5, 3, 3, 0, LevelStatus::LOOSE, "LooseLevel"},
                                           AllowanceCase{3, 3, 1, 0, LevelStatus::LOOSE, "LooseLevel"},
                                           AllowanceCase{5, 3, 2, 3, LevelStatus::WIN, "AreaComplete"},
                                           // a landing after the loss is counted but wins nothing
                                           AllowanceCase{5, 3, 3, 3, LevelStatus::LOOSE, "LooseLevel"}));

TEST(LevelFlowScenario, AWinSavesTheNextLevelBeforeTheCompleteWindowAndNextStartsIt) {
    MainScene s;
    s.play();
    s.run(1.0);
    for (int i = 0; i < 3; ++i) s.send(GameEvents::HERO_DIE);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::WIN);
    EXPECT_EQ(s.profile().level, 2);
    // No frame has run since the last landing, so the save must have been made while the event was
    // handled.
    ASSERT_EQ(s.database->saves.size(), 1u);
    EXPECT_EQ(s.database->saves[0].level, 2);
    // The saved record notes whether the complete window was open at that moment; false proves
    // that the save came first.
    EXPECT_FALSE(s.database->saves[0].areaCompleteOpen);
    // The event carries the level that was won, although the profile has already moved on to 2.
    EXPECT_EQ(s.levelOf("LevelWin"), 1);
    EXPECT_EQ(topBarText(s), "Level 2");
    EXPECT_EQ(s.liveAirplanes(), 0u);
    s.frame();
    // The airplanes stop counting as live at once, but they leave the board's list with the next
    // frame.
    EXPECT_EQ(s.board().airplanes.size(), 0u);
    s.run(0.6);
    ASSERT_NE(s.window("AreaComplete"), nullptr);
    EXPECT_EQ(s.window("AreaComplete")->gameObject().findChild("Panel/Number")->getComponent<engine::UiText>()->text,
              "1");
    // With this, more than 13 s have passed since play. A wave still running would have brought
    // its second airplane by then.
    s.run(12.0);
    EXPECT_EQ(s.board().airplanes.size(), 0u) << "the wave was not stopped by the win";

    s.click("AreaComplete/Panel/Next");
    s.run(1.0);
    EXPECT_EQ(s.eventCount("ShowInterstitialAd"), 1);
    EXPECT_EQ(s.currentWindow(), "StartLevel");
    // The finished level's scenery must be gone, with the next one's as the first child in its
    // place.
    EXPECT_EQ(s.engine.find("Board/Level")->child(0)->name(), "Level2_new");
    EXPECT_EQ(s.engine.find("Canvas/Loader"), nullptr);
    s.play();
    EXPECT_EQ(s.levelOf("LevelStart"), 2);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PLAY);
}

// How a level ends and the button that leads to the next start window.
struct NextStartCase {
    const char* name;
    int landings;
    int crashes;
    // Given from the window down, as the harness's click takes it, without the "Canvas/" that
    // engine.find needs.
    const char* button;
    const char* counter;  // on the display once the next start window is up
};

class CounterAtTheStartWindow : public ::testing::TestWithParam<NextStartCase> {};

TEST_P(CounterAtTheStartWindow, TheNextStartWindowShowsNoLandingsOfTheLevelItStarts) {
    const NextStartCase c = GetParam();
    MainScene s;
    s.play();
    for (int i = 0; i < c.landings; ++i) s.send(GameEvents::HERO_DIE);
    for (int i = 0; i < c.crashes; ++i) s.send(GameEvents::PLANE_CRASH);
    // The counter has to be above zero here, or the zero expected later would not show a reset.
    ASSERT_EQ(hudCount(s), std::to_string(c.landings) + "/3");
    s.run(0.6);
    s.click(c.button);
    // Stops at the very frame in which the start window comes up, so a counter reset later would
    // be caught. The limit of 120 frames keeps a window that does not come from hanging the test.
    for (int i = 0; i < 120 && s.currentWindow() != "StartLevel"; ++i) s.frame();
    ASSERT_EQ(s.currentWindow(), "StartLevel");
    EXPECT_FLOAT_EQ(hudAlpha(s), 1.0f) << "the display stays up behind the start window";
    EXPECT_EQ(hudCount(s), c.counter);
    s.run(0.6);
    s.play();
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PLAY);
    EXPECT_EQ(s.currentWindow(), "");
    EXPECT_EQ(s.board().airplanes.size(), 1u);
    EXPECT_EQ(hudCount(s), c.counter);
}

// Three landings win level 1, and level 2 wants four, hence "0/4". The replay drops its one
// landing and shows level 1's "0/3" again.
INSTANTIATE_TEST_SUITE_P(Cases, CounterAtTheStartWindow,
                         ::testing::Values(NextStartCase{"NextLevel", 3, 0, "AreaComplete/Panel/Next", "0/4"},
                                           NextStartCase{"Replay", 1, 2, "LooseLevel/Panel/NoThanks", "0/3"}),
                         [](const ::testing::TestParamInfo<NextStartCase>& tested) { return tested.param.name; });

TEST(LevelFlowScenario, ContinueAfterTheRewardKeepsLandingsAndStartsANewWave) {
    MainScene s;
    s.play();
    // Long enough for a second airplane. With two on the board, the single one found after the
    // continue must belong to a new wave.
    s.run(12.5);
    ASSERT_EQ(s.board().airplanes.size(), 2u);
    s.send(GameEvents::HERO_DIE);
    s.send(GameEvents::PLANE_CRASH);
    s.send(GameEvents::PLANE_CRASH);
    ASSERT_EQ(s.board().levelStatus, LevelStatus::LOOSE);
    const int landed = s.board().countPosadka;  // unsteered airplanes may have landed by chance too
    s.run(0.6);
    s.click("LooseLevel/Panel/Continue");
    s.run(0.2);
    EXPECT_EQ(s.eventCount("ShowRewardedAd"), 1);
    EXPECT_EQ(s.eventCount("LevelContinue"), 1);
    EXPECT_EQ(s.eventCount("LevelStart"), 1) << "a continue loads no definition";
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PLAY);
    // The losses start again from zero while the landings are kept; otherwise the first crash
    // after the continue would end the level again.
    EXPECT_EQ(s.board().countDeath, 0);
    EXPECT_EQ(s.board().countPosadka, landed);
    EXPECT_EQ(s.board().airplanes.size(), 1u);
    EXPECT_EQ(hudCount(s), std::to_string(landed) + "/3");
    EXPECT_EQ(s.engine.find("Canvas/Loader"), nullptr);
    s.run(0.6);
    EXPECT_EQ(s.window("LooseLevel"), nullptr);
}

TEST(LevelFlowScenario, NoThanksReplaysTheLevelFromItsStartWindow) {
    MainScene s;
    s.play();
    s.send(GameEvents::PLANE_CRASH);
    s.send(GameEvents::PLANE_CRASH);
    s.run(0.6);
    s.click("LooseLevel/Panel/NoThanks");
    EXPECT_EQ(s.eventCount("LevelReplay"), 1);
    s.run(0.6);
    EXPECT_EQ(s.currentWindow(), "StartLevel");
    // So levelStatus can't tell that a start window is up after a replay; the current window does.
    EXPECT_EQ(s.board().levelStatus, LevelStatus::LOOSE) << "the set-up keeps the old state until play";
    EXPECT_EQ(s.board().airplanes.size(), 0u);
    s.play();
    EXPECT_EQ(s.eventCount("LevelStart"), 2);
    EXPECT_EQ(s.board().countDeath, 0);
}

TEST(LevelFlowScenario, RewardedAdClosedEarlyOrFailingLeavesTheLostWindowOpen) {
    MainScene s;
    // Scripted before the button is clicked, so the ad that it shows is closed without a reward.
    s.network->setDefaultShow(platform::AdFormat::Rewarded, platform::ScriptedShow::closeEarly());
    s.play();
    s.send(GameEvents::PLANE_CRASH);
    s.send(GameEvents::PLANE_CRASH);
    s.run(0.6);
    s.click("LooseLevel/Panel/Continue");
    s.run(0.1);
    EXPECT_NE(s.window("LooseLevel"), nullptr);
    EXPECT_EQ(s.engine.find("Canvas/Loader"), nullptr);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::LOOSE);
    // Two samples taken 0.3 s apart must differ, which shows the pulse still running after the ad
    // has closed.
    const engine::Vec3 before = s.engine.find("Canvas/LooseLevel/Panel/Continue")->transform().localScale();
    s.run(0.3);
    EXPECT_NE(s.engine.find("Canvas/LooseLevel/Panel/Continue")->transform().localScale(), before)
        << "the continue button stopped pulsing";

    // Nothing loaded now (the early close used the ad): the error message shows and the window stays.
    s.network->setDefaultLoad(platform::AdFormat::Rewarded, platform::ScriptedLoad::fail(3, "no fill"));
    // Called once loading is scripted to fail, so the second click finds no ad ready.
    s.hub->adManager->reward.LoadAd();
    s.run(0.1);
    s.click("LooseLevel/Panel/Continue");
    s.run(0.1);
    engine::GameObject* message = s.engine.find("Canvas/PopUpText");
    ASSERT_NE(message, nullptr);
    EXPECT_NE(s.window("LooseLevel"), nullptr);
    // Covers both tries, the ad closed early and the one that could not be shown.
    EXPECT_EQ(s.eventCount("LevelContinue"), 0);
}

struct PastTenCase {
    bool offerwall;
    // The level that the test wins. The win moves the profile one further, so kLastLevel puts the
    // player past the end.
    int levelBeforeWin;
    const char* expected;
};

class NextStageWindows : public ::testing::TestWithParam<PastTenCase> {};

TEST_P(NextStageWindows, TheNextStageOpensTheWindowForThePlayer) {
    const PastTenCase c = GetParam();
    MainScene s([&](MainScene& m) {
        atLevel(m, c.levelBeforeWin);
        // The source of the referral decides between the two windows past the last level, so it is
        // set before the scene picks anything.
        if (c.offerwall) m.profile().reffererInfo->src = "offerwall";
    });
    // Opened before the level is played, so that the board's message about a missing template is
    // caught.
    engine::ScopedLogCapture capture;
    s.play();
    s.board().currentLevel->count_complete = 1;
    s.send(GameEvents::HERO_DIE);
    s.run(0.6);
    // Sent straight on the bus in place of the complete window's button, so just the board's
    // answer is tested.
    s.send(GameEvents::NEXT_STAGE);
    s.run(0.6);
    const std::string wanted = c.expected;
    if (s.engine.resources().exists("prefabs/Panels/" + wanted)) {
        EXPECT_EQ(s.currentWindow(), wanted);
    } else {
        // The offer windows are built elsewhere; what matters here is that the board asked for this one.
        EXPECT_TRUE(capture->contains("no window template named '" + wanted + "'")) << wanted;
    }
}

// The last case keeps the offerwall source but wins level 6: with levels left, that player gets
// the ordinary start window too.
INSTANTIATE_TEST_SUITE_P(Cases, NextStageWindows,
                         ::testing::Values(PastTenCase{true, GameManager::kLastLevel, "OfferNoMoreLevels"},
                                           PastTenCase{false, GameManager::kLastLevel, "NoMoreLevels"},
                                           PastTenCase{true, 6, "StartLevel"}));

TEST(LevelFlowScenario, APlayerPastTheLastLevelGetsNoMoreLevelsAndNoStartWindow) {
    // The profile is past the last level from the outset, so the window must come without any win.
    MainScene s([](MainScene& m) { atLevel(m, 11); });
    EXPECT_TRUE(s.loadErrors.empty()) << s.loadErrors.front();
    EXPECT_EQ(s.currentWindow(), "NoMoreLevels");
    EXPECT_EQ(s.engine.find("Canvas/StartLevel"), nullptr);
    s.run(0.6);
    s.click("NoMoreLevels/Panel/OtherGame");
    EXPECT_FALSE(s.launcher->calls().empty()) << "the partner application was not asked for";
}

TEST(LevelFlowScenario, AnIdlePlayerLosesLevelOneToTheBorders) {
    MainScene s;
    // Fixes the random choices of the board before play brings the first airplane, so every run
    // flies the same way.
    s.board().seedRandom(7);
    s.play();
    s.run(60.0);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::LOOSE);
    EXPECT_EQ(s.currentWindow(), "LooseLevel");
    // A loss leaves the profile where it was; only the win in the tests above moves it.
    EXPECT_EQ(s.profile().level, 1);
    // The clock runs the full 60 s whenever the loss falls, and what happens after it must not
    // report a second failure.
    EXPECT_EQ(s.eventCount("LevelFailed"), 1);
}
