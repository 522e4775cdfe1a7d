#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "SurfacePixels.h"
#include "frontend/ScaledCopy.h"
#include "frontend/SdlHandles.h"
#include "frontend/TriangleFill.h"

namespace {

using fetest::differingPixels;
using fetest::noisyPicture;
using fetest::paintBackdrop;
using fetest::pixelAt;
using frontend::ScaledCopy;
using frontend::SurfacePtr;

constexpr int kW = 101, kH = 89;

// How a copy's destination relates to its picture.
enum class Size { Own, Larger, Smaller, Any };

struct Case {
    const char* name;
    Uint32 format;
    SDL_Rect viewport;
    Size size;
    bool tinted;   // colour and alpha mods other than white and opaque
    bool partial;  // a part of the picture (a source rectangle) rather than all of it
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ScaledCopyMatchesSdl : public ::testing::TestWithParam<Case> {};

// Random pictures copied to random places on, across and off the surface's edges, at fractions of a
// pixel, at their size or stretched either way, with and without colour and alpha mods: each copy drawn
// here lands on the same pixels with the same values as SDL's software renderer draws it. A copy this
// leaves to SDL (a scaled one cut by a viewport inside the surface) draws nothing here.
TEST_P(ScaledCopyMatchesSdl, DrawsThePixelsSdlDraws) {
    const Case& c = GetParam();
    if (!frontend::TriangleFill::drawsLikeSdl(c.format) || !ScaledCopy::drawsLikeSdl(c.format))
        GTEST_SKIP() << "this SDL blends otherwise";
    auto [ours, theirs, sdl] = fetest::sideBySide(kW, kH, c.format, c.viewport);
    ASSERT_TRUE(ours && theirs && sdl);
    ScaledCopy copy(ours.get(), c.viewport);

    std::mt19937 random(9876);
    std::uniform_int_distribution<int> side(1, 48), grow(1, 60), shrink(1, 47), hundredths(0, 99), pick(0, 9),
        channel(0, 255);
    std::uniform_real_distribution<float> across(-60.0f, kW + 20.0f), down(-60.0f, kH + 20.0f);
    int drawn = 0;
    for (int n = 0; n < 1200; ++n) {
        paintBackdrop(ours.get());
        paintBackdrop(theirs.get());
        const int w = side(random), h = side(random);
        SurfacePtr picture = noisyPicture(random, w, h);
        frontend::TexturePtr texture(SDL_CreateTextureFromSurface(sdl.get(), picture.get()));
        ASSERT_TRUE(texture) << SDL_GetError();
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
        SDL_Rect part{0, 0, w, h};
        if (c.partial) {
            part.x = std::uniform_int_distribution<int>(0, w - 1)(random);
            part.y = std::uniform_int_distribution<int>(0, h - 1)(random);
            part.w = std::uniform_int_distribution<int>(1, w - part.x)(random);
            part.h = std::uniform_int_distribution<int>(1, h - part.y)(random);
        }
        SDL_FRect dst{across(random), down(random), static_cast<float>(part.w), static_cast<float>(part.h)};
        if (pick(random) < 3) dst = {std::round(dst.x), std::round(dst.y), dst.w, dst.h};
        Size size = c.size;
        if (size == Size::Any) size = static_cast<Size>(pick(random) % 3);
        auto fraction = [&] { return static_cast<float>(hundredths(random)) / 100.0f; };
        if (size == Size::Larger) {
            dst.w += static_cast<float>(grow(random)) + fraction();
            dst.h += static_cast<float>(pick(random) < 2 ? 0 : grow(random)) + fraction();
        } else if (size == Size::Smaller) {
            dst.w = std::max(1.0f, dst.w - static_cast<float>(shrink(random)) + fraction());
            dst.h = std::max(1.0f, dst.h - static_cast<float>(shrink(random)) + fraction());
        } else if (pick(random) < 5) {
            dst.w += fraction() * 0.99f;
            dst.h += fraction() * 0.99f;
        }
        SDL_Color mod{255, 255, 255, 255};
        if (c.tinted) {
            mod = {static_cast<Uint8>(channel(random)), static_cast<Uint8>(channel(random)),
                   static_cast<Uint8>(channel(random)), static_cast<Uint8>(channel(random))};
            if (pick(random) < 3) mod.r = mod.g = mod.b = 255;  // faded only
            if (pick(random) < 2) mod.a = 255;                  // tinted only
        }
        SDL_SetTextureColorMod(texture.get(), mod.r, mod.g, mod.b);
        SDL_SetTextureAlphaMod(texture.get(), mod.a);
        ASSERT_EQ(SDL_RenderCopyF(sdl.get(), texture.get(), c.partial ? &part : nullptr, &dst), 0) << SDL_GetError();
        SDL_RenderFlush(sdl.get());
        const bool done = copy.copy(picture.get(), c.partial ? &part : nullptr, dst, mod);
        const std::string what =
            "copy " + std::to_string(n) + ": " + std::to_string(part.w) + "x" + std::to_string(part.h) + " at (" +
            std::to_string(part.x) + ", " + std::to_string(part.y) + ") of " + std::to_string(w) + "x" +
            std::to_string(h) + " to (" + std::to_string(dst.x) + ", " + std::to_string(dst.y) + ") " +
            std::to_string(dst.w) + "x" + std::to_string(dst.h) + " mod " + std::to_string(mod.r) + "," +
            std::to_string(mod.g) + "," + std::to_string(mod.b) + "," + std::to_string(mod.a);
        if (!done) {
            SurfacePtr backdrop(SDL_ConvertSurface(ours.get(), ours->format, 0));
            paintBackdrop(backdrop.get());
            ASSERT_EQ(differingPixels(ours.get(), backdrop.get()), 0) << what << ": left to SDL, yet drawn";
            continue;
        }
        ++drawn;
        ASSERT_EQ(differingPixels(ours.get(), theirs.get()), 0) << what;
    }
    // Nearly all copies are drawn here, not left to SDL.
    EXPECT_GT(drawn, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ScaledCopyMatchesSdl,
    ::testing::Values(Case{"AtItsSize", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}, Size::Own, false, false},
                      Case{"AtItsSizeTinted", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}, Size::Own, true, false},
                      Case{"Larger", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}, Size::Larger, false, false},
                      Case{"Smaller", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}, Size::Smaller, false, false},
                      Case{"ScaledTinted", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}, Size::Any, true, false},
                      Case{"PartOfAPicture", SDL_PIXELFORMAT_ARGB8888, {0, 0, kW, kH}, Size::Any, true, true},
                      Case{"NoAlphaChannel", SDL_PIXELFORMAT_RGB888, {0, 0, kW, kH}, Size::Any, true, false},
                      Case{"InAViewport", SDL_PIXELFORMAT_ARGB8888, {9, 4, 70, 61}, Size::Any, true, false},
                      Case{"ViewportPastTheEdges", SDL_PIXELFORMAT_RGB888, {-7, -5, 90, 120}, Size::Any, true, true}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Where SDL's blended copy of surfaces blends with shifts as this machine's does, its scaled and tinted
// copies divide as copy() does: the direct copies are in use here, not left to SDL.
TEST(ScaledCopy, BlendsAsThisSdlDoes) {
    for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        if (frontend::TriangleFill::drawsLikeSdl(format)) {
            EXPECT_TRUE(ScaledCopy::drawsLikeSdl(format)) << SDL_GetPixelFormatName(format);
        }
    }
    EXPECT_FALSE(ScaledCopy::drawsLikeSdl(SDL_PIXELFORMAT_RGB565)) << "16-bit surfaces are left to SDL";
}

// Pictures of another layout, parts reaching off the picture, and sizes or places out of reach are left
// to SDL, and nothing is drawn for them.
TEST(ScaledCopy, LeavesWhatSdlDrawsOtherwiseToSdl) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(s);
    paintBackdrop(s.get());
    SurfacePtr before(SDL_ConvertSurface(s.get(), s->format, 0));
    std::mt19937 random(7);
    SurfacePtr picture = noisyPicture(random, 12, 9);
    SurfacePtr other(SDL_CreateRGBSurfaceWithFormat(0, 12, 9, 32, SDL_PIXELFORMAT_ABGR8888));
    ScaledCopy copy(s.get(), {0, 0, kW, kH});
    const SDL_Color white{255, 255, 255, 255};
    const SDL_FRect dst{10, 10, 20, 15};
    EXPECT_FALSE(copy.copy(other.get(), nullptr, dst, white)) << "another layout";
    const SDL_Rect off{8, 2, 6, 4};
    EXPECT_FALSE(copy.copy(picture.get(), &off, dst, white)) << "a part reaching off the picture";
    EXPECT_FALSE(copy.copy(picture.get(), nullptr, {10, 10, 0.5f, 9}, white)) << "no width";
    EXPECT_FALSE(copy.copy(picture.get(), nullptr, {1e9f, 10, 12, 9}, white)) << "far away";
    EXPECT_FALSE(copy.copy(picture.get(), nullptr, {NAN, 10, 12, 9}, white)) << "nowhere";
    EXPECT_EQ(differingPixels(s.get(), before.get()), 0) << "nothing drawn for what is left to SDL";
}

}  // namespace
