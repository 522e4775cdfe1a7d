#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/DamageGrid.h"

namespace {

using frontend::DamageGrid;

constexpr int kW = 100, kH = 50;  // 7 x 4 tiles, the last ones cut short

struct Case {
    const char* name;
    float x0, y0, x1, y1;
    // The tiles that must count as drawn over, inclusive; an empty range (first > last) for none.
    int firstColumn, lastColumn, firstRow, lastRow;
};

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
        ASSERT_GE(x, 0);
        ASSERT_LE(x + count, kW);
        ASSERT_GE(y, 0);
        ASSERT_LT(y, kH);
        for (int i = 0; i < count; ++i) ++drawn[static_cast<std::size_t>(y * kW + x + i)];
    });
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int tx = x / DamageGrid::kTile, ty = y / DamageGrid::kTile;
            const bool wanted = tx >= c.firstColumn && tx <= c.lastColumn && ty >= c.firstRow && ty <= c.lastRow;
            ASSERT_EQ(drawn[static_cast<std::size_t>(y * kW + x)], wanted ? 1 : 0) << "pixel " << x << "," << y;
        }
}

constexpr float kHuge = 1e30f;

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

}  // namespace
