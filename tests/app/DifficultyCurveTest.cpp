// The difficulty curve does not drift: the human player plays a few levels from their start over a fixed
// set of seeds, and how many of those first tries it wins stays where the tuning of the levels put it.
// A level made much easier or much harder (its interval, its counts, its sides, its scenery), or a change
// to the flight, the spawning or the player that moves the curve, shows here as a level won too often or
// too seldom. The whole table over 50 seeds is made by scripts/difficulty (README, "Difficulty").
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "SimTestSupport.h"
#include "app/sim/Simulator.h"
#include "game/data/SaveState.h"
#include "game/data/UserProfileCordova.h"

namespace {

// The seeds each level is played with, a fresh player from that level's start window each time.
constexpr std::uint32_t kFirstSeed = 1;
constexpr std::uint32_t kSeeds = 6;

struct CurvePoint {
    int level;
    // First tries won over the seeds, as the tuning measured them, and how far a run may stray from it.
    int won;
    int tolerance;
};

void PrintTo(const CurvePoint& p, std::ostream* os) {
    *os << "level " << p.level;
}

// The easiest level, one in the middle of the climb and the hardest.
constexpr CurvePoint kCurve[] = {
    {1, 6, 0},
    {9, 4, 1},
    {10, 4, 1},
};

class DifficultyCurveTest : public simtest::SimDataDirTest, public ::testing::WithParamInterface<CurvePoint> {
protected:
    // A new player's profile, moved on to `level` as if the levels before it had been won.
    void startAt(int level) {
        const sim::RunReport made = sim::runSimulation(options(0));
        ASSERT_TRUE(made.completed) << made.failure;
        SaveState saves(dataDir);
        std::optional<UserProfileCordova> profile = saves.Load<UserProfileCordova>("UserData", true);
        ASSERT_TRUE(profile);
        profile->level = level;
        saves.Save("UserData", *profile, true);
    }

    // Whether the human player wins `level` at its first try with `seed`.
    bool wonAtFirstTry(int level, std::uint32_t seed) {
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        startAt(level);
        sim::SimOptions o = options(1);
        o.player = sim::Player::Human;
        o.seed = seed;
        const sim::RunReport report = sim::runSimulation(o);
        EXPECT_TRUE(report.completed) << report.failure;
        EXPECT_EQ(report.profileLevelStart, level);
        if (report.levels.size() != 1u) {
            ADD_FAILURE() << "seed " << seed << ": " << sim::toText(report);
            return false;
        }
        EXPECT_EQ(report.levels[0].level, level);
        return report.levels[0].win;
    }
};

}  // namespace

TEST_P(DifficultyCurveTest, TheHumanPlayerWinsTheLevelAsOftenAsTheTuningSays) {
    const CurvePoint point = GetParam();
    int won = 0;
    std::string outcomes;
    for (std::uint32_t seed = kFirstSeed; seed < kFirstSeed + kSeeds; ++seed) {
        const bool win = wonAtFirstTry(point.level, seed);
        won += win ? 1 : 0;
        outcomes += win ? 'w' : 'l';
    }
    RecordProperty("outcomes", outcomes);
    std::printf("level %d, seeds %u to %u: %s\n", point.level, kFirstSeed, kFirstSeed + kSeeds - 1, outcomes.c_str());
    EXPECT_GE(won, point.won - point.tolerance) << "level " << point.level << " got harder: " << outcomes;
    EXPECT_LE(won, point.won + point.tolerance) << "level " << point.level << " got easier: " << outcomes;
}

INSTANTIATE_TEST_SUITE_P(Levels, DifficultyCurveTest, ::testing::ValuesIn(kCurve),
                         [](const ::testing::TestParamInfo<CurvePoint>& param) {
                             return "Level" + std::to_string(param.param.level);
                         });
