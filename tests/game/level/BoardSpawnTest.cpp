// Entry points of spawned airplanes and the sky of a level, on a bare controller.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/level/Board.h"

namespace {

// Puts a Board on an otherwise empty object. The fixed seed makes the random draws repeat from run
// to run, so a failing draw can be reproduced.
class BoardFixture : public ::testing::Test {
protected:
    BoardFixture() {
        engine::log::setConsoleEnabled(false);
        board = &e.createObject("Board").addComponent<Board>();
        board->seedRandom(5);
    }
    engine::Engine e{engine::EngineOptions{KESTREL_RESOURCE_DIR, ::testing::TempDir()}};
    Board* board = nullptr;
};

// What one side must produce: the fixed coordinate lies across the direction of flight, the free
// one runs along the edge.
struct SideCase {
    int side;
    float fromFixed;  // x for sides 1 and 3, z for 2 and 4
    float toFixed;
    float spreadLimit;  // |free coordinate of from| <= this
};

class EntryPoints : public BoardFixture, public ::testing::WithParamInterface<SideCase> {};

TEST_P(EntryPoints, EveryAirplaneEntersOnItsLineAndHeadsForTheOtherHalf) {
    const SideCase c = GetParam();
    // A list with a single side leaves the draw no choice, so every result belongs to the case
    // under test.
    board->currentLevel = RootLevel{1, 4, 3, 5, {c.side}};
    const bool acrossX = c.side == 1 || c.side == 3;
    for (int i = 0; i < 300; ++i) {
        const FlyCoord p = board->getRandomPosition();
        const float fromFixed = acrossX ? p.from.x : p.from.z;
        const float fromFree = acrossX ? p.from.z : p.from.x;
        const float toFixed = acrossX ? p.to.x : p.to.z;
        const float toFree = acrossX ? p.to.z : p.to.x;
        // The target may spread wider than the start: up to 25 against 20.5 along z, and 14
        // against 12 along x.
        const float limit = acrossX ? 25.0f : 14.0f;
        ASSERT_EQ(fromFixed, c.fromFixed);
        ASSERT_EQ(toFixed, c.toFixed);
        ASSERT_LE(std::abs(fromFree), c.spreadLimit);
        // The target lies on the other side of the middle line; a start exactly on it heads for the negative half.
        if (fromFree >= 0.0f) {
            // On side 1 a start at z = 8 must get a target z from -25 to 0.
            ASSERT_TRUE(toFree >= -limit && toFree <= 0.0f) << fromFree << " -> " << toFree;
        } else {
            ASSERT_TRUE(toFree >= 0.0f && toFree <= limit) << fromFree << " -> " << toFree;
        }
        ASSERT_EQ(p.from.y, 0.0f);
        ASSERT_EQ(p.to.y, 0.0f);
    }
}

// Opposite sides mirror each other. The target line lies beyond the far entry line: side 1 starts
// at x = -14 and aims for 15, past side 3's 14.
INSTANTIATE_TEST_SUITE_P(Sides, EntryPoints,
                         ::testing::Values(SideCase{1, -14.0f, 15.0f, 20.5f}, SideCase{2, -20.5f, 26.0f, 12.0f},
                                           SideCase{3, 14.0f, -15.0f, 20.5f}, SideCase{4, 20.5f, -26.0f, 12.0f}));

TEST_F(BoardFixture, NoDirectionsMeansAllFourSidesAndABadSideMeansTheOrigin) {
    board->currentLevel = RootLevel{1, 4, 3, 5, {}};
    // Indexed by side number, so slot 0 stays unused.
    bool seen[5] = {};
    for (int i = 0; i < 400; ++i) {
        const FlyCoord p = board->getRandomPosition();
        if (p.from.x == -14.0f) seen[1] = true;
        if (p.from.z == -20.5f) seen[2] = true;
        if (p.from.x == 14.0f) seen[3] = true;
        if (p.from.z == 20.5f) seen[4] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2] && seen[3] && seen[4]);
    // There is no side 7; both ends fall back to zero instead of the draw failing.
    board->currentLevel = RootLevel{1, 4, 3, 5, {7}};
    const FlyCoord bad = board->getRandomPosition();
    EXPECT_EQ(bad.from, engine::Vec3::zero());
    EXPECT_EQ(bad.to, engine::Vec3::zero());
}

TEST_F(BoardFixture, ALevelWithinTheListGetsItsOwnSkyAndOneBeyondGetsAnyOfThem) {
    for (int i = 1; i <= 10; ++i) board->skyboxs.push_back("art/skies/S" + std::to_string(i));
    // Levels count from 1 and the list from 0, so level 3 takes entry 2.
    EXPECT_EQ(board->getSkybox(3), "art/skies/S3");
    EXPECT_EQ(board->getSkybox(10), "art/skies/S10");
    std::vector<bool> picked(10, false);
    for (int i = 0; i < 200; ++i) {
        const std::string sky = board->getSkybox(12);
        // Position 10 is where the capital S stands in "art/skies/S7"; the digits after it give 7,
        // stored below at index 6.
        const int n = std::stoi(sky.substr(sky.find('S', 10) + 1));
        ASSERT_TRUE(n >= 1 && n <= 10) << sky;
        picked[static_cast<std::size_t>(n - 1)] = true;
    }
    EXPECT_GT(std::count(picked.begin(), picked.end(), true), 5) << "level 12 always gets the same sky";
}

}  // namespace
