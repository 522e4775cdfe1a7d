// The stars of a won level, and the best of each level kept in the preference store.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/io/Preferences.h"
#include "game/ui/LevelStars.h"
#include "game/ui/WindowHarness.h"

namespace {

// One row of the table: a number of losses, the losses the level allows, and the stars that must
// come out.
struct Result {
    int lost;
    int allowed;  // count_start - count_complete
    int stars;
};

class StarsRule : public ::testing::TestWithParam<Result> {};

// With 3 allowed, half is 1.5 and rounds up to 2, so 2 losses still give two stars and 3 give one.
// With 0 allowed, half is 0 and the first loss already drops to one star.
TEST_P(StarsRule, ThreeForNoLossTwoWithinHalfTheAllowanceOneOtherwise) {
    const Result c = GetParam();
    EXPECT_EQ(LevelStars::forResult(c.lost, c.allowed), c.stars) << c.lost << " lost of " << c.allowed << " allowed";
}

INSTANTIATE_TEST_SUITE_P(Table, StarsRule,
                         ::testing::Values(Result{0, 0, 3}, Result{0, 3, 3},
                                           // a level that allows no loss: any loss is one star
                                           Result{1, 0, 1},
                                           // half the allowance, rounded up
                                           Result{1, 1, 2}, Result{1, 2, 2}, Result{2, 2, 1}, Result{2, 3, 2},
                                           Result{3, 3, 1}, Result{2, 4, 2}, Result{3, 4, 1},
                                           // more than allowed: only after a continue
                                           Result{2, 1, 1}, Result{5, 3, 1}));

class BestStars : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the path is made anew each time, while one
    // test can open the same file twice.
    std::filesystem::path file = uiharness::freshDataDir("stars") / "prefs.json";
};

TEST_F(BestStars, TheBestIsKeptPerLevelAndNeverLowered) {
    engine::Preferences prefs(file);
    EXPECT_EQ(LevelStars::best(prefs, 3), 0) << "no best before the first win";
    EXPECT_EQ(LevelStars::keepBest(prefs, 3, 2), 2);
    // keepBest returns the best after the call and not the result it was given: 1 after a stored 2
    // gives back 2.
    EXPECT_EQ(LevelStars::keepBest(prefs, 3, 1), 2) << "a worse win keeps the best";
    EXPECT_EQ(LevelStars::keepBest(prefs, 3, 3), 3);
    EXPECT_EQ(LevelStars::keepBest(prefs, 4, 1), 1) << "each level has its own";
    EXPECT_EQ(LevelStars::best(prefs, 3), 3);
    // The key is "BestStars" followed by the level number, so a change of the key would lose the
    // results that players already have.
    EXPECT_EQ(prefs.getInt("BestStars3"), 3);
    EXPECT_EQ(prefs.getInt("BestStars4"), 1);
    EXPECT_FALSE(prefs.hasKey("BestStars5"));
}

TEST_F(BestStars, ANewBestIsSavedAtOnceAndReadBackOnTheNextRun) {
    {
        engine::Preferences prefs(file);
        LevelStars::keepBest(prefs, 7, 2);
        EXPECT_FALSE(prefs.isDirty()) << "a quit without a save must not lose it";
    }
    // A second object on the same file shows that the 2 was really written.
    engine::Preferences again(file);
    EXPECT_EQ(LevelStars::best(again, 7), 2);
}

TEST_F(BestStars, AStoredValueNoWinCouldGiveCountsAsNone) {
    // Only 1 to 3 are valid, and 0 and 4 test both edges. Each round puts its bad value over the 1
    // that the round before left in the file.
    for (int stored : {0, -2, 4, 99}) {
        engine::Preferences prefs(file);
        prefs.setInt("BestStars2", stored);
        EXPECT_EQ(LevelStars::best(prefs, 2), 0) << stored;
        EXPECT_EQ(LevelStars::keepBest(prefs, 2, 1), 1) << stored << " is written over by a real result";
    }
    engine::Preferences prefs(file);
    prefs.setString("BestStars2", "three");
    // Text under the key is treated like no result, without an error.
    EXPECT_EQ(LevelStars::best(prefs, 2), 0);
    EXPECT_EQ(LevelStars::keepBest(prefs, 2, 0), 0) << "no star is no result";
    EXPECT_EQ(LevelStars::keepBest(prefs, 2, 4), 0) << "nor is a count past three";
}

}  // namespace
