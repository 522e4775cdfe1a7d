/*
 * Draws the same random triangles twice, once with TriangleFill straight onto a surface and once
 * with SDL's software renderer onto its twin, and requires the two to match byte for byte. One
 * parameterised test runs for each Case, which fixes the pixel format, blend mode, shading and
 * viewport. Both surfaces get the same backdrop before each triangle, so a mismatch belongs to
 * that triangle alone. A second test covers the calls that fill turns down by returning false, and
 * checks that they leave the surface as it was.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "SurfacePixels.h"
#include "frontend/SdlHandles.h"
#include "frontend/TriangleFill.h"

namespace {

using fetest::differingPixels;
using fetest::paintBackdrop;
using frontend::SurfacePtr;
using frontend::TriangleFill;

constexpr int kW = 61, kH = 47;

struct Case {
    const char* name;
    Uint32 format;
    SDL_BlendMode mode;
    bool shaded;  // corners of different colours
    SDL_Rect viewport;
};

// GoogleTest finds this by the namespace of Case, so the two must stay together; without it a
// failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class TriangleFillMatchesSdl : public ::testing::TestWithParam<Case> {};

// Random triangles, sliver-thin to larger than the surface, with corners on and between pixels, some
// outside the viewport: each fills the same pixels with the same values as SDL's software renderer.
TEST_P(TriangleFillMatchesSdl, FillsThePixelsSdlFills) {
    const Case& c = GetParam();
    if (!TriangleFill::drawsLikeSdl(c.format)) GTEST_SKIP() << "this SDL blends otherwise; its own fill is used";
    auto [ours, theirs, sdl] = fetest::sideBySide(kW, kH, c.format, c.viewport);
    ASSERT_TRUE(ours && theirs && sdl);
    SDL_SetRenderDrawBlendMode(sdl.get(), c.mode);
    TriangleFill fill(ours.get(), c.viewport);

    // The fixed seed repeats the same run each time, but the standard leaves the distributions'
    // algorithms open, so triangle n may be another one with another standard library.
    std::mt19937 random(1234);
    // Corners lie up to 25 pixels beyond each edge, x from -25 to 86 and y from -25 to 72, so
    // clipping is exercised on all sides.
    std::uniform_real_distribution<float> across(-25.0f, kW + 25.0f), down(-25.0f, kH + 25.0f);
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 5);
    // About one colour in six is made opaque and one in six clear; clear is tried last, so it wins
    // when both come up.
    auto colour = [&] {
        SDL_Color k{static_cast<Uint8>(byte(random)), static_cast<Uint8>(byte(random)),
                    static_cast<Uint8>(byte(random)), static_cast<Uint8>(byte(random))};
        if (pick(random) == 0) k.a = 255;
        if (pick(random) == 0) k.a = 0;
        return k;
    };
    for (int n = 0; n < 600; ++n) {
        paintBackdrop(ours.get());
        paintBackdrop(theirs.get());
        SDL_Vertex v[3];
        const SDL_Color flat = colour();
        for (SDL_Vertex& corner : v) {
            corner.position = {across(random), down(random)};
            // Some corners on whole pixels, some on a shared line (flat edges).
            if (pick(random) == 0) corner.position = {std::round(corner.position.x), std::round(corner.position.y)};
            corner.color = c.shaded ? colour() : flat;
            corner.tex_coord = {0, 0};
        }
        // Forces a level edge every 7th time and an upright one every 11th. The small triangle
        // below replaces both corners, so at n = 35 the level edge is lost again, while n = 77
        // keeps both.
        if (n % 7 == 0) v[2].position.y = v[1].position.y;
        if (n % 11 == 0) v[2].position.x = v[0].position.x;
        if (n % 5 == 0) {  // a small one, a few pixels across
            v[1].position = {v[0].position.x + 3.7f, v[0].position.y + 1.2f};
            v[2].position = {v[0].position.x + 0.4f, v[0].position.y + 4.9f};
        }
        const int order[3] = {0, 1, 2};
        ASSERT_EQ(SDL_RenderGeometry(sdl.get(), nullptr, v, 3, order, 3), 0) << SDL_GetError();
        // SDL queues geometry, so without the flush the twin's pixels could still be the bare
        // backdrop when they are compared.
        SDL_RenderFlush(sdl.get());
        ASSERT_TRUE(fill.fill(v[0], v[1], v[2], c.mode));
        ASSERT_EQ(differingPixels(ours.get(), theirs.get()), 0)
            << "triangle " << n << ": (" << v[0].position.x << ", " << v[0].position.y << ") (" << v[1].position.x
            << ", " << v[1].position.y << ") (" << v[2].position.x << ", " << v[2].position.y << ")";
    }
}

// The viewport {7, 5, 40, 30} leaves a margin on all four sides, where the backdrop must survive.
// The comparison takes all four bytes of a pixel, so in RGB888 the unused byte has to match too.
INSTANTIATE_TEST_SUITE_P(
    Triangles, TriangleFillMatchesSdl,
    ::testing::Values(Case{"Blended", SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_BLEND, false, {0, 0, kW, kH}},
                      Case{"BlendedShaded", SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_BLEND, true, {0, 0, kW, kH}},
                      Case{"Opaque", SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_NONE, false, {0, 0, kW, kH}},
                      Case{"OpaqueShaded", SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_NONE, true, {0, 0, kW, kH}},
                      Case{"InAViewport", SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_BLEND, true, {7, 5, 40, 30}},
                      Case{"NoAlphaChannel", SDL_PIXELFORMAT_RGB888, SDL_BLENDMODE_BLEND, true, {3, 2, 50, 40}},
                      Case{"NoAlphaChannelOpaque", SDL_PIXELFORMAT_RGB888, SDL_BLENDMODE_NONE, true, {0, 0, kW, kH}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(TriangleFill, LeavesOtherBlendModesAndFarCornersToSdl) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(s);
    paintBackdrop(s.get());
    SurfacePtr before(SDL_ConvertSurface(s.get(), s->format, 0));
    TriangleFill fill(s.get(), {0, 0, kW, kH});
    const SDL_Color white{255, 255, 255, 128};
    const SDL_Vertex a{{1, 1}, white, {0, 0}}, b{{40, 3}, white, {0, 0}}, c{{5, 30}, white, {0, 0}};
    EXPECT_FALSE(fill.fill(a, b, c, SDL_BLENDMODE_ADD));
    EXPECT_FALSE(fill.fill(a, b, c, SDL_BLENDMODE_MOD));
    // NaN needs its own check because every ordered comparison with it is false: a limit test of
    // the form "x > limit" would let it through.
    const SDL_Vertex far{{1e9f, 2}, white, {0, 0}}, lost{{NAN, 2}, white, {0, 0}};
    EXPECT_FALSE(fill.fill(a, b, far, SDL_BLENDMODE_BLEND));
    EXPECT_FALSE(fill.fill(a, lost, c, SDL_BLENDMODE_BLEND));
    // One comparison serves all four calls, since nothing repaints the surface between them; fill
    // has to refuse before it writes its first pixel.
    EXPECT_EQ(differingPixels(s.get(), before.get()), 0) << "nothing drawn for what is left to SDL";
}

}  // namespace
