#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "SurfacePixels.h"
#include "frontend/RectFill.h"
#include "frontend/SdlHandles.h"

namespace {

using fetest::differingPixels;
using fetest::paintBackdrop;
using frontend::RectFill;
using frontend::SurfacePtr;

constexpr int kW = 97, kH = 83;

struct Case {
    const char* name;
    Uint32 format;
    SDL_Rect viewport;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class RectFillMatchesSdl : public ::testing::TestWithParam<Case> {};

// Random rectangles at fractions of a pixel, thinner than a pixel, across and off the surface's edges,
// in random colours of every alpha: each fill lands on the same pixels with the same values as SDL's
// software renderer fills it.
TEST_P(RectFillMatchesSdl, FillsThePixelsSdlFills) {
    const Case& c = GetParam();
    if (!RectFill::drawsLikeSdl(c.format)) GTEST_SKIP() << "this SDL blends otherwise";
    auto [ours, theirs, sdl] = fetest::sideBySide(kW, kH, c.format, c.viewport);
    ASSERT_TRUE(ours && theirs && sdl);
    SDL_SetRenderDrawBlendMode(sdl.get(), SDL_BLENDMODE_BLEND);
    RectFill fill(ours.get(), c.viewport);
    std::mt19937 random(2468);
    std::uniform_real_distribution<float> across(-40.0f, kW + 10.0f), down(-40.0f, kH + 10.0f), side(0.0f, 70.0f);
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 9);
    for (int n = 0; n < 600; ++n) {
        paintBackdrop(ours.get());
        paintBackdrop(theirs.get());
        SDL_FRect rect{across(random), down(random), side(random), side(random)};
        if (pick(random) < 2) rect = {std::round(rect.x), std::round(rect.y), std::round(rect.w), std::round(rect.h)};
        if (pick(random) == 0) rect.w = static_cast<float>(pick(random)) / 10.0f;
        const SDL_Color color{static_cast<Uint8>(byte(random)), static_cast<Uint8>(byte(random)),
                              static_cast<Uint8>(byte(random)), static_cast<Uint8>(byte(random))};
        SDL_SetRenderDrawColor(sdl.get(), color.r, color.g, color.b, color.a);
        ASSERT_EQ(SDL_RenderFillRectF(sdl.get(), &rect), 0) << SDL_GetError();
        SDL_RenderFlush(sdl.get());
        ASSERT_TRUE(fill.fill(rect, color));
        ASSERT_EQ(differingPixels(ours.get(), theirs.get()), 0)
            << "fill " << n << ": (" << rect.x << ", " << rect.y << ") " << rect.w << "x" << rect.h << " in "
            << int{color.r} << "," << int{color.g} << "," << int{color.b} << "," << int{color.a};
    }
}

INSTANTIATE_TEST_SUITE_P(Fills, RectFillMatchesSdl,
                         ::testing::Values(Case{"Whole", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}},
                                           Case{"InAViewport", SDL_PIXELFORMAT_ARGB8888, {9, 4, 60, 55}},
                                           Case{"NoAlphaChannel", SDL_PIXELFORMAT_RGB888, {0, 0, kW, kH}},
                                           Case{"ViewportPastTheEdges", SDL_PIXELFORMAT_RGB888, {-6, -3, 90, 100}}),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Where SDL's fills are checked, they are filled here on the formats a window or the offscreen surface
// has; other layouts and rectangles out of reach are left to SDL, and nothing is drawn for them.
TEST(RectFill, FillsOnTheUsualFormatsAndLeavesTheRestToSdl) {
    EXPECT_TRUE(RectFill::drawsLikeSdl(SDL_PIXELFORMAT_ARGB8888));
    EXPECT_TRUE(RectFill::drawsLikeSdl(SDL_PIXELFORMAT_RGB888));
    EXPECT_FALSE(RectFill::drawsLikeSdl(SDL_PIXELFORMAT_RGB565));
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(s);
    paintBackdrop(s.get());
    SurfacePtr before(SDL_ConvertSurface(s.get(), s->format, 0));
    RectFill fill(s.get(), {0, 0, kW, kH});
    const SDL_Color red{255, 0, 0, 128};
    EXPECT_FALSE(fill.fill({1e9f, 10, 12, 9}, red)) << "far away";
    EXPECT_FALSE(fill.fill({10, 10, -5, 9}, red)) << "no width";
    EXPECT_FALSE(fill.fill({NAN, 10, 12, 9}, red)) << "nowhere";
    EXPECT_EQ(differingPixels(s.get(), before.get()), 0) << "nothing drawn for what is left to SDL";
}

}  // namespace
