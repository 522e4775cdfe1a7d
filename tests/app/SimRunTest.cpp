// Whole runs of the real game in the simulator, as CI asks for them: the autopilot wins the ten levels,
// an idle player loses the first one, and a finished game starts at the no-more-levels window.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SimTestSupport.h"
#include "app/sim/Simulator.h"
#include "game/analytics/AnalyticsParametr.h"
#include "game/analytics/ReffererInfo.h"
#include "game/data/SaveState.h"
#include "game/data/UserProfileCordova.h"

namespace {

class SimRunTest : public simtest::SimDataDirTest {};

// A counter of the attribution record as the next start would find it on the device; -1 when the saved
// profile has no attribution record, or cannot be read.
std::int32_t savedCounter(const std::filesystem::path& dataDir, const std::string& name) {
    const std::optional<UserProfileCordova> saved = SaveState(dataDir).Load<UserProfileCordova>("UserData", true);
    if (!saved || !saved->reffererInfo) return -1;
    for (const AnalyticsParametr& p : saved->reffererInfo->analyticsParametrs)
        if (p.name == name) return p.count;
    return 0;
}

class SimSeedTest : public SimRunTest, public ::testing::WithParamInterface<std::uint32_t> {};

}  // namespace

TEST_P(SimSeedTest, TheAutopilotWinsAllTenLevelsAndTheNextRunStartsAtNoMoreLevels) {
    sim::SimOptions o = options(10);
    o.seed = GetParam();
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_EQ(report.levels.size(), 10u) << sim::toText(report);
    for (std::size_t i = 0; i < report.levels.size(); ++i) {
        const sim::LevelResult& r = report.levels[i];
        EXPECT_EQ(r.level, static_cast<int>(i) + 1);
        EXPECT_TRUE(r.win) << sim::toText(report);
        EXPECT_GE(r.spawned, r.landings);
        EXPECT_GT(r.seconds, 0.0);
    }
    EXPECT_EQ(report.profileLevelStart, 1);
    EXPECT_EQ(report.profileLevelEnd, 11);
    EXPECT_EQ(report.waitingAt, "NoMoreLevels");

    // The profile was saved: the same data directory starts past the last level.
    const sim::RunReport again = sim::runSimulation(options(10));
    ASSERT_TRUE(again.completed) << again.failure;
    EXPECT_TRUE(again.levels.empty());
    EXPECT_EQ(again.profileLevelStart, 11);
    EXPECT_EQ(again.waitingAt, "NoMoreLevels");
}

INSTANTIATE_TEST_SUITE_P(Seeds, SimSeedTest, ::testing::Values(1u, 2u, 3u));

TEST_F(SimRunTest, AnIdlePlayerLosesTheFirstLevelAndKeepsLevelOne) {
    sim::SimOptions o = options(1);
    o.player = sim::Player::Idle;
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_EQ(report.levels.size(), 1u);
    EXPECT_EQ(report.levels[0].level, 1);
    EXPECT_FALSE(report.levels[0].win);
    EXPECT_GT(report.levels[0].crashes + report.levels[0].lost, 0);
    EXPECT_EQ(report.profileLevelEnd, 1);
    EXPECT_EQ(report.waitingAt, "StartLevel") << "no thanks starts the level again from its start window";
}

TEST_F(SimRunTest, NoLevelsStopsAtTheFirstWindowThatWaitsForThePlayer) {
    const sim::RunReport report = sim::runSimulation(options(0));
    ASSERT_TRUE(report.completed) << report.failure;
    EXPECT_TRUE(report.levels.empty());
    EXPECT_EQ(report.profileLevelStart, 1);
    EXPECT_EQ(report.profileLevelEnd, 1);
    EXPECT_EQ(report.waitingAt, "StartLevel");
}

TEST_F(SimRunTest, ContinueAfterALossWatchesTheRewardedAdAndPlaysTheSameLevelOn) {
    sim::SimOptions o = options(1);
    o.player = sim::Player::Idle;
    o.onLoss = sim::OnLoss::Continue;
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_EQ(report.levels.size(), 1u);
    EXPECT_FALSE(report.levels[0].win);
    EXPECT_EQ(report.waitingAt, "Play") << "after the reward the level goes on";
    EXPECT_EQ(report.profileLevelEnd, 1);
}

TEST_F(SimRunTest, ContinueWithNoAdToShowTapsNoThanksInsteadOfAskingForEver) {
    sim::SimOptions o = options(2);
    o.player = sim::Player::Idle;
    o.onLoss = sim::OnLoss::Continue;
    o.ads = sim::Ads::NoFill;
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_EQ(report.levels.size(), 2u) << sim::toText(report);
    EXPECT_FALSE(report.levels[0].win);
    EXPECT_FALSE(report.levels[1].win);
    EXPECT_EQ(report.waitingAt, "StartLevel") << "no thanks starts the level again from its start window";
    EXPECT_EQ(report.profileLevelEnd, 1);
    EXPECT_EQ(report.adsWatched, 0);
    // Each loss asks for the ad once, and only then declines; the second loss tries the ad again.
    EXPECT_EQ(analyticsEvents("ShowRewardedAd"), 2);
    EXPECT_EQ(analyticsEvents("IsloadedFalseRewardedAd"), 2);
    EXPECT_EQ(analyticsEvents("LevelReplay"), 2);
    EXPECT_EQ(analyticsEvents("LevelContinue"), 0);
}

TEST_F(SimRunTest, WhatIsCountedAfterTheLastSaveOfTheGameIsInTheProfileTheRunLeaves) {
    // Level 1 is won (and the profile saved), then the interstitial after "AreaComplete" is counted; the
    // run ends at level 2's start window with no save of the game's own in between.
    sim::SimOptions o = options(1);
    o.referrer = "src=offerwall&player_id=P1";
    o.ads = sim::Ads::Fill;
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_EQ(report.levels.size(), 1u);
    ASSERT_TRUE(report.levels[0].win);
    ASSERT_EQ(report.waitingAt, "StartLevel");
    ASSERT_EQ(report.adsWatched, 1) << "the interstitial after the first win";
    EXPECT_EQ(savedCounter(dataDir, AnalyticsParametr::TotalLevelWon), 1);
    EXPECT_EQ(savedCounter(dataDir, AnalyticsParametr::TotalInterstitialAdsShown), 1);
}
