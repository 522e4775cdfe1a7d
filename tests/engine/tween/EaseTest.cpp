/*
 * Checks the easing curves against a table of known values, and how far the overshooting curve
 * swings. Each row of the table becomes a test of its own, which wants exact values at and beyond
 * both ends and allows for rounding in between.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tween/Ease.h"

using namespace engine;

namespace {

struct EaseCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Ease ease;
    // For example, OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375.
    float at25;
    float at50;
};

// Values of the standard curve formulas, worked out by hand at t = 0.25 and 0.5 (default overshoot).
const EaseCase kCases[] = {
    {"Linear", Ease::Linear, 0.25f, 0.5f},
    {"InQuad", Ease::InQuad, 0.0625f, 0.25f},
    {"OutQuad", Ease::OutQuad, 0.4375f, 0.75f},
    {"InOutQuad", Ease::InOutQuad, 0.125f, 0.5f},
    {"InCubic", Ease::InCubic, 0.015625f, 0.125f},
    {"OutCubic", Ease::OutCubic, 0.578125f, 0.875f},
    {"InOutCubic", Ease::InOutCubic, 0.0625f, 0.5f},
    {"InSine", Ease::InSine, 0.0761205f, 0.2928932f},
    {"OutSine", Ease::OutSine, 0.3826834f, 0.7071068f},
    {"InOutSine", Ease::InOutSine, 0.1464466f, 0.5f},
    {"InBack", Ease::InBack, -0.0641366f, -0.0876975f},
    {"OutBack", Ease::OutBack, 0.8174097f, 1.0876975f},
    {"InOutBack", Ease::InOutBack, -0.0996818f, 0.5f},
    {"InBounce", Ease::InBounce, 0.0273438f, 0.234375f},
    {"OutBounce", Ease::OutBounce, 0.4726563f, 0.765625f},
    {"InOutBounce", Ease::InOutBounce, 0.1171875f, 0.5f},
};

class EaseTable : public ::testing::TestWithParam<EaseCase> {};

}  // namespace

TEST_P(EaseTable, KnownValues) {
    const EaseCase& c = GetParam();
    EXPECT_EQ(evaluateEase(c.ease, 0.0f), 0.0f);
    EXPECT_NEAR(evaluateEase(c.ease, 0.25f), c.at25, 1e-5f);
    EXPECT_NEAR(evaluateEase(c.ease, 0.5f), c.at50, 1e-5f);
    EXPECT_EQ(evaluateEase(c.ease, 1.0f), 1.0f);
    // Outside [0, 1] the curve holds its ends.
    EXPECT_EQ(evaluateEase(c.ease, -0.5f), 0.0f);
    EXPECT_EQ(evaluateEase(c.ease, 1.5f), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Curves, EaseTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EaseCase>& p) { return std::string(p.param.name); });

TEST(Ease, OutBackOvershootGrowsWithItsParameter) {
    // Finds the highest of 1001 evenly spaced samples. The true top may lie between two of them,
    // so the result is compared with a margin.
    auto peak = [](float overshoot) {
        float best = 0.0f;
        for (int i = 0; i <= 1000; ++i) best = std::max(best, evaluateEase(Ease::OutBack, i / 1000.0f, overshoot));
        return best;
    };
    float standard = peak(kDefaultOvershoot);
    EXPECT_NEAR(standard, 1.1f, 0.002f);  // the classic 10 % swing past the end
    EXPECT_GT(peak(5.0f), standard + 0.2f);
}
