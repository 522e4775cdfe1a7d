/*
 * Checks that TurnedCopy, which draws a turned and mirrored picture straight onto a surface, gives
 * the same bytes as SDL_RenderCopyExF on SDL's software renderer. Each round repaints both
 * surfaces, makes a new noise picture, hands it to SDL as a texture, draws it both ways and
 * compares. Case sets the surface format, the viewport and whether the destination may differ in
 * size from the picture. A second test goes through the requests that copy must refuse, with false
 * returned and no pixel changed.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "SurfacePixels.h"
#include "frontend/SdlHandles.h"
#include "frontend/TriangleFill.h"
#include "frontend/TurnedCopy.h"

namespace {

using fetest::differingPixels;
using fetest::noisyPicture;
using fetest::paintBackdrop;
using fetest::pixelAt;
using frontend::SurfacePtr;
using frontend::TurnedCopy;

constexpr int kW = 97, kH = 83;

struct Case {
    const char* name;
    Uint32 format;
    SDL_Rect viewport;
    bool otherSizes;  // destinations of other sizes than the picture's (SDL scales first)
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class TurnedCopyMatchesSdl : public ::testing::TestWithParam<Case> {};

// Random pictures turned by random angles (whole degrees too) about their middle or a point of their own,
// mirrored either way, at places on and off the surface and between pixels: each lands on the same pixels
// with the same values as SDL's software renderer draws them.
TEST_P(TurnedCopyMatchesSdl, DrawsThePixelsSdlDraws) {
    const Case& c = GetParam();
    // The fill's check of how SDL blends in this format decides here too, as a comparison means
    // something only where the blending agrees.
    if (!frontend::TriangleFill::drawsLikeSdl(c.format)) GTEST_SKIP() << "this SDL blends otherwise";
    auto [ours, theirs, sdl] = fetest::sideBySide(kW, kH, c.format, c.viewport);
    ASSERT_TRUE(ours && theirs && sdl);
    TurnedCopy copy(ours.get(), c.viewport);

    std::mt19937 random(4321);
    std::uniform_int_distribution<int> side(1, 45), grow(-4, 4), hundredths(0, 99), pick(0, 9);
    // The turning point may lie outside the picture, from -10 to 50 against sides of 1 to 45, so
    // the picture can swing well away from dst.
    std::uniform_real_distribution<float> across(-30.0f, kW + 10.0f), down(-30.0f, kH + 10.0f), inside(-10.0f, 50.0f);
    std::uniform_real_distribution<double> turn(-720.0, 720.0);
    for (int n = 0; n < 800; ++n) {
        paintBackdrop(ours.get());
        paintBackdrop(theirs.get());
        const int w = side(random), h = side(random);
        SurfacePtr picture = noisyPicture(random, w, h);
        frontend::TexturePtr texture(SDL_CreateTextureFromSurface(sdl.get(), picture.get()));
        ASSERT_TRUE(texture) << SDL_GetError();
        // copy takes no blend mode, so the texture has to be set to the one mode the two can be
        // compared in.
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
        SDL_FRect dst{across(random), down(random), static_cast<float>(w), static_cast<float>(h)};
        if (pick(random) < 3) dst = {std::round(dst.x), std::round(dst.y), dst.w, dst.h};
        if (c.otherSizes) {
            // Changes the side by -4.00 to +4.99: a width of 20 with -3 and 25 hundredths becomes
            // 17.25. The floor of 1 matters for tiny pictures, where 1 - 4 would be negative, and
            // copy refuses a width of 0.5.
            dst.w =
                std::max(1.0f, dst.w + static_cast<float>(grow(random)) + static_cast<float>(hundredths(random)) / 100);
            dst.h =
                std::max(1.0f, dst.h + static_cast<float>(grow(random)) + static_cast<float>(hundredths(random)) / 100);
        }
        double angle = turn(random);
        if (pick(random) < 2) angle = std::trunc(angle);
        // Must follow the truncation, which can itself make a quarter turn: 90.7 becomes 90, then
        // 90.5. copy returns false for quarter turns, and the assertion below would fail on one.
        if (std::fmod(angle, 90.0) == 0.0) angle += 0.5;
        const SDL_FPoint point{inside(random), inside(random)};
        // Half the copies pass no point, and then both sides must take the middle of dst for
        // themselves.
        const SDL_FPoint* centre = pick(random) < 5 ? &point : nullptr;
        // The remainders 0 to 3 are no flip, horizontal, vertical and both, as SDL's flip values
        // are bits that combine.
        const auto flip = static_cast<SDL_RendererFlip>(pick(random) % 4);
        ASSERT_EQ(SDL_RenderCopyExF(sdl.get(), texture.get(), nullptr, &dst, angle, centre, flip), 0) << SDL_GetError();
        SDL_RenderFlush(sdl.get());
        ASSERT_TRUE(copy.copy(picture.get(), dst, angle, centre, flip));
        ASSERT_EQ(differingPixels(ours.get(), theirs.get()), 0)
            << "copy " << n << ": " << w << "x" << h << " to (" << dst.x << ", " << dst.y << ") " << dst.w << "x"
            << dst.h << " turned " << angle << (centre ? " about a point" : "") << ", flip " << flip;
    }
}

// SDL counts dst from the viewport's corner, so with {9, 4, 60, 55} a dst.x of 10 means surface
// column 19. A copy that left out this offset, or drew past the viewport, would differ.
INSTANTIATE_TEST_SUITE_P(Copies, TurnedCopyMatchesSdl,
                         ::testing::Values(Case{"AtItsSize", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}, false},
                                           Case{"Scaled", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}, true},
                                           Case{"InAViewport", SDL_PIXELFORMAT_ARGB8888, {9, 4, 60, 55}, true},
                                           Case{"NoAlphaChannel", SDL_PIXELFORMAT_RGB888, {3, 7, 80, 70}, true}),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Quarter turns (which SDL turns by another routine), pictures of another layout, and sizes or places
// out of reach are left to SDL, and nothing is drawn for them.
TEST(TurnedCopy, LeavesWhatSdlDrawsOtherwiseToSdl) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(s);
    paintBackdrop(s.get());
    SurfacePtr before(SDL_ConvertSurface(s.get(), s->format, 0));
    std::mt19937 random(7);
    SurfacePtr picture = noisyPicture(random, 12, 9);
    // Same size and depth as the picture, so the order of the channels is the only ground for
    // refusing it.
    SurfacePtr other(SDL_CreateRGBSurfaceWithFormat(0, 12, 9, 32, SDL_PIXELFORMAT_ABGR8888));
    TurnedCopy copy(s.get(), {0, 0, kW, kH});
    const SDL_FRect dst{10, 10, 12, 9};
    // Zero, negative and whole turns belong here as well, so the rule is any multiple of 90, not a
    // short list of angles.
    for (double quarter : {0.0, 90.0, -90.0, 180.0, 270.0, 720.0})
        EXPECT_FALSE(copy.copy(picture.get(), dst, quarter, nullptr, SDL_FLIP_NONE)) << quarter << " degrees";
    // From here on the angle is 30 unless the angle itself is tested, so each refusal comes from
    // the one argument that was changed.
    EXPECT_FALSE(copy.copy(other.get(), dst, 30, nullptr, SDL_FLIP_NONE)) << "another layout";
    EXPECT_FALSE(copy.copy(picture.get(), {10, 10, 0.5f, 9}, 30, nullptr, SDL_FLIP_NONE)) << "no width";
    EXPECT_FALSE(copy.copy(picture.get(), {1e9f, 10, 12, 9}, 30, nullptr, SDL_FLIP_NONE)) << "far away";
    EXPECT_FALSE(copy.copy(picture.get(), dst, NAN, nullptr, SDL_FLIP_NONE)) << "no angle";
    EXPECT_EQ(differingPixels(s.get(), before.get()), 0) << "nothing drawn for what is left to SDL";
}

}  // namespace
