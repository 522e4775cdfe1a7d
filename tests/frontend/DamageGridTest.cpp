/*
 * Checks which tiles of a pixel area are marked when boxes are added, and how the marked area is
 * handed back. The tests size a grid with reset(), add boxes, then paint what forEachRun() or
 * forEachRect() reports into a counter per pixel, so that a gap shows as 0 and an overlap as 2.
 * Apart from marked tiles, a grid has a state in which known() is false and the whole area counts
 * as drawn over; boxes without finite edges and unsuitable merges lead there.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/DamageGrid.h"

namespace {

using frontend::DamageGrid;

// With tiles of 16 pixels the last column is 4 pixels wide and the last row 2 high, so a run or
// rectangle that is not clipped to the area shows up.
constexpr int kW = 100, kH = 50;  // 7 x 4 tiles, the last ones cut short

struct Case {
    const char* name;
    float x0, y0, x1, y1;
    // The tiles that must count as drawn over, inclusive; an empty range (first > last) for none.
    int firstColumn, lastColumn, firstRow, lastRow;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

class DamageGridMarks : public ::testing::TestWithParam<Case> {};

TEST_P(DamageGridMarks, ExactlyTheTilesABoxReachesWithItsMargin) {
    const Case& c = GetParam();
    DamageGrid grid;
    grid.reset(kW, kH);
    grid.add(c.x0, c.y0, c.x1, c.y1);
    ASSERT_TRUE(grid.known());

    std::vector<int> drawn(static_cast<std::size_t>(kW * kH), 0);
    grid.forEachRun([&](int x, int y, int count) {
        // A failed assertion here leaves only the lambda, but it does so before the counters are
        // written outside their range.
        ASSERT_GE(x, 0);
        ASSERT_LE(x + count, kW);
        ASSERT_GE(y, 0);
        ASSERT_LT(y, kH);
        for (int i = 0; i < count; ++i) ++drawn[static_cast<std::size_t>(y * kW + x + i)];
    });
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int tx = x / DamageGrid::kTile, ty = y / DamageGrid::kTile;
            // An empty range such as 1 to 0 matches no tile, so every pixel is then expected to
            // stay at 0.
            const bool wanted = tx >= c.firstColumn && tx <= c.lastColumn && ty >= c.firstRow && ty <= c.lastRow;
            ASSERT_EQ(drawn[static_cast<std::size_t>(y * kW + x)], wanted ? 1 : 0) << "pixel " << x << "," << y;
        }
}

// Finite, so the box still marks tiles instead of making the grid unknown, yet far beyond what an
// int can hold: the edges have to be limited to the area.
constexpr float kHuge = 1e30f;

// The margin decides several ranges: a box ending at 13.5 also marks the tile that begins at 16,
// and one starting at 98 also marks column 5, which ends at 95.
INSTANTIATE_TEST_SUITE_P(
    Boxes, DamageGridMarks,
    ::testing::Values(Case{"inside", 20, 20, 28, 25, 1, 1, 1, 1}, Case{"corners swapped", 28, 25, 20, 20, 1, 1, 1, 1},
                      Case{"margin reaches the next tile", 5, 5, 13.5f, 13.5f, 0, 1, 0, 1},
                      Case{"left of the area", -40, 10, -10, 20, 1, 0, 1, 0},
                      Case{"reaching in from the left", -40, 10, 2, 14, 0, 0, 0, 1},
                      Case{"reaching in from far off", -kHuge, -kHuge, 10, 10, 0, 0, 0, 0},
                      Case{"over all of it from far off", -kHuge, -kHuge, kHuge, kHuge, 0, 6, 0, 3},
                      Case{"far off to the right", 98, 40, kHuge, kHuge, 5, 6, 2, 3},
                      Case{"below the area", 10, 60, 20, 70, 1, 0, 1, 0}),
    [](const ::testing::TestParamInfo<Case>& param) {
        std::string name = param.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ from one another.
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

TEST(DamageGrid, ABoxWithoutFiniteEdgesCountsAsEverything) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        DamageGrid grid;
        grid.reset(kW, kH);
        grid.add(0, 0, bad, 10);
        EXPECT_FALSE(grid.known()) << bad;
    }
}

// Each pixel drawn over, as forEachRun() hands them out, counted per pixel.
std::vector<int> runPixels(const DamageGrid& grid) {
    std::vector<int> drawn(static_cast<std::size_t>(kW * kH), 0);
    grid.forEachRun([&](int x, int y, int count) {
        for (int i = 0; i < count; ++i) ++drawn[static_cast<std::size_t>(y * kW + x + i)];
    });
    return drawn;
}

// The rectangles cover exactly the pixels of the runs, none twice, and the tiles of one column span
// marked in rows one under another come as one rectangle.
TEST(DamageGrid, RectanglesCoverTheRunsOnceAndJoinRowsOfTheSameColumns) {
    DamageGrid grid;
    grid.reset(kW, kH);
    grid.add(5, 5, 20, 40);    // columns 0-1 in rows 0-2
    grid.add(70, 20, 99, 20);  // columns 4-6 (the last cut short) in row 1
    grid.add(60, 49, 61, 49);  // with the margin, columns 3-4 in rows 2-3 (the last cut short)
    std::vector<int> drawn(static_cast<std::size_t>(kW * kH), 0);
    std::vector<std::vector<int>> rects;
    grid.forEachRect([&](int x, int y, int w, int h) {
        rects.push_back({x, y, w, h});
        ASSERT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= kW && y + h <= kH);
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) ++drawn[static_cast<std::size_t>(j * kW + i)];
    });
    EXPECT_EQ(drawn, runPixels(grid));
    // The order matters too and follows where each column span ends: columns 4-6 after row 1, 0-1
    // after row 2, 3-4 after row 3. The cut tiles give the width 100 - 64 = 36 and the height 50 -
    // 32 = 18.
    const std::vector<std::vector<int>> expected = {{64, 16, 36, 16}, {0, 0, 32, 48}, {48, 32, 32, 18}};
    EXPECT_EQ(rects, expected);
}

TEST(DamageGrid, MergingAddsTheOtherGridsTilesAndAnUnknownOrOtherSizedOneMakesAllOfIt) {
    DamageGrid a, b;
    a.reset(kW, kH);
    b.reset(kW, kH);
    a.add(0, 0, 1, 1);
    b.add(90, 40, 91, 41);
    DamageGrid both = a;
    both.merge(b);
    ASSERT_TRUE(both.known());
    std::vector<int> expected = runPixels(a);
    const std::vector<int> fromB = runPixels(b);
    // Adding the counts works because the boxes mark different tiles, column 0 in row 0 and column
    // 5 in row 2; a shared tile would give 2 here but 1 in the merged grid.
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] += fromB[i];
    EXPECT_EQ(runPixels(both), expected);

    DamageGrid unknown = a;
    unknown.everything();
    both.merge(unknown);
    EXPECT_FALSE(both.known());
    DamageGrid other;
    // Sixteen pixels more make an eighth column, so the tiles of the two grids no longer
    // correspond.
    other.reset(kW + 16, kH);
    DamageGrid sized = a;
    sized.merge(other);
    EXPECT_FALSE(sized.known());
}

}  // namespace
