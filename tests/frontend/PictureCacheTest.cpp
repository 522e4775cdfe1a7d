#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/io/Resources.h"
#include "frontend/PictureCache.h"
#include "frontend/SdlHandles.h"

namespace {

// A software renderer on a surface of its own, and a cache on the packaged pictures.
class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        surface.reset(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
        ASSERT_NE(surface, nullptr);
        renderer.reset(SDL_CreateSoftwareRenderer(surface.get()));
        ASSERT_NE(renderer, nullptr);
        cache = std::make_unique<frontend::PictureCache>(renderer.get(), resources);
    }
    void TearDown() override { cache.reset(); }

    // The texture's pixels, copied one to one onto the renderer's surface and read from there.
    std::vector<Uint32> pixelsOf(const frontend::CachedTexture& t) {
        SDL_Surface* screen = surface.get();
        EXPECT_LE(t.width, screen->w);
        EXPECT_LE(t.height, screen->h);
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
        const SDL_Rect all{0, 0, t.width, t.height};
        SDL_RenderCopy(renderer.get(), t.texture, nullptr, &all);
        SDL_RenderFlush(renderer.get());
        std::vector<Uint32> out(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
        for (int y = 0; y < t.height; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width),
                        static_cast<const Uint8*>(screen->pixels) + y * screen->pitch,
                        static_cast<std::size_t>(t.width) * 4);
        return out;
    }

    engine::Resources resources{KESTREL_RESOURCE_DIR};
    frontend::SurfacePtr surface;
    frontend::RendererPtr renderer;
    std::unique_ptr<frontend::PictureCache> cache;
};

// The sky of the next level is rasterised on a worker while the start window is up; the frame that
// asks for it gets the very picture it would have rasterised itself.
TEST_F(PictureCacheTest, APreparedPictureIsTheOneRasterisedInTheFrame) {
    cache->prepare("art/skies/meadow", 48, 60);
    frontend::CachedTexture prepared = cache->picture("art/skies/meadow", 48, 60, true);
    ASSERT_NE(prepared.texture, nullptr);
    const std::vector<Uint32> fromWorker = pixelsOf(prepared);

    frontend::PictureCache fresh(renderer.get(), resources);
    frontend::CachedTexture inFrame = fresh.picture("art/skies/meadow", 48, 60, true);
    ASSERT_NE(inFrame.texture, nullptr);
    EXPECT_EQ(prepared.width, inFrame.width);
    EXPECT_EQ(prepared.height, inFrame.height);
    EXPECT_EQ(fromWorker, pixelsOf(inFrame));
}

// A large picture first drawn at a size step (a level's ground in the frame that shows it) is meanwhile
// rasterised at its own size on a worker: the next frame, which finds the size at rest, takes that one
// rather than rasterising it again itself, and it is the very picture it would have rasterised.
TEST_F(PictureCacheTest, ALargePictureComingToRestIsRasterisedAheadAtItsSize) {
    ASSERT_GE(150 * 170, frontend::PictureCache::kAheadPixels);
    cache->setRasteriseAhead(true);
    frontend::PictureCache own(renderer.get(), resources);
    frontend::CachedTexture step, rest, reference;
    for (int frame = 0; frame < 2; ++frame) {
        cache->beginFrame();
        own.beginFrame();
        rest = cache->picture("art/field/ground", 150, 170);
        reference = own.picture("art/field/ground", 150, 170);
        if (frame == 0) step = rest;
    }
    // (The picture keeps its own proportions inside the size asked for.)
    EXPECT_GT(step.height, rest.height) << "the first frame draws the size step, the next the size at rest";
    EXPECT_EQ(cache->rasterisedHere(), 1u) << "only the size step was rasterised in a frame";
    EXPECT_EQ(own.rasterisedHere(), 2u);
    ASSERT_TRUE(rest.pixels && reference.pixels);
    ASSERT_EQ(rest.width, reference.width);
    ASSERT_EQ(rest.height, reference.height);
    int differing = 0;
    for (int y = 0; y < rest.height; ++y)
        if (std::memcmp(static_cast<const Uint8*>(rest.pixels->pixels) + y * rest.pixels->pitch,
                        static_cast<const Uint8*>(reference.pixels->pixels) + y * reference.pixels->pitch,
                        static_cast<std::size_t>(rest.width) * 4) != 0)
            ++differing;
    EXPECT_EQ(differing, 0) << "rows that differ from the picture rasterised in the frame";
}

// On a software renderer a picture as large as a tall window's game area (a level's ground, tinted and
// drawn whole while the screen shakes) keeps its pixels beside its texture, so it is blended straight
// into the surface rather than through SDL.
TEST_F(PictureCacheTest, AGroundAsLargeAsTheScreenKeepsItsPixels) {
    for (int frame = 0; frame < 2; ++frame) {
        cache->beginFrame();
        const frontend::CachedTexture ground = cache->picture("art/field/ground", 1024, 1280);
        ASSERT_NE(ground.texture, nullptr);
        ASSERT_GT(ground.width * ground.height, 540 * 960);
        ASSERT_NE(ground.pixels, nullptr) << ground.width << "x" << ground.height;
        EXPECT_EQ(ground.pixels->w, ground.width);
        EXPECT_EQ(ground.pixels->h, ground.height);
    }
}

// An airplane flying in or landing comes to rest at one size after another; each is rasterised ahead on
// a worker like the ground, not in the frame that finds it at rest. Icons stay in the frame.
TEST_F(PictureCacheTest, AnAirplaneComingToRestIsRasterisedAhead) {
    struct Case {
        const char* path;
        float side;
        std::uint64_t rasterisedInFrames;
    };
    for (const Case& c : {Case{"art/planes/airplane1", 60, 1}, Case{"art/planes/airplane2", 57, 1},
                          Case{"art/planes/airplane3", 41, 1}, Case{"art/planes/airplane2", 20, 2}}) {
        frontend::PictureCache ahead(renderer.get(), resources), own(renderer.get(), resources);
        ahead.setRasteriseAhead(true);
        frontend::CachedTexture rest, reference;
        for (int frame = 0; frame < 2; ++frame) {
            ahead.beginFrame();
            own.beginFrame();
            rest = ahead.picture(c.path, c.side, c.side);
            reference = own.picture(c.path, c.side, c.side);
        }
        EXPECT_EQ(ahead.rasterisedHere(), c.rasterisedInFrames) << c.path << " at " << c.side;
        ASSERT_NE(rest.texture, nullptr) << c.path;
        EXPECT_EQ(rest.width, reference.width) << c.path << ": the picture at rest, not the size step";
        EXPECT_EQ(rest.height, reference.height) << c.path;
    }
}

TEST_F(PictureCacheTest, EachTextureMadeHasANumberOfItsOwn) {
    frontend::CachedTexture first = cache->picture("art/field/tree", 20, 20, true);
    EXPECT_NE(first.serial, 0u);
    EXPECT_EQ(cache->picture("art/field/tree", 20, 20, true).serial, first.serial) << "the same texture, kept";
    frontend::CachedTexture other = cache->picture("art/field/tree", 30, 30, true);
    EXPECT_NE(other.serial, first.serial);
    EXPECT_EQ(cache->picture("art/field/nothing-here", 20, 20, true).texture, nullptr);
    // Bitmaps, missing pictures and prepared ones alike go through the file looked up once.
    cache->prepare("art/field/nothing-here", 20, 20);
    EXPECT_EQ(cache->picture("art/field/nothing-here", 20, 20, true).texture, nullptr);
}

}  // namespace
