/*
 * Checks how a game object becomes a picture to draw, and at what size pictures are rasterised and
 * kept. pictureFor reads the object's sprite renderer, transform and components and gives a
 * picture or nothing. bucketPixels rounds a wanted size up to a step, and the renderer's picture
 * store reuses one texture for sizes within a step. The fixture adds a mover under the registered
 * name by which airplanes are known.
 */
#include <gtest/gtest.h>

#include "FrontendTestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"
#include "frontend/WorldPictures.h"

using engine::Vec3;

namespace {

// A stand-in for the game's path mover: the front end knows airplanes only by that registered name.
class FakeMover : public engine::Component {};

class WorldPictures : public fetest::OffscreenTest {
protected:
    // The base set-up runs first because the registration needs its engine. FakeMover must be
    // registered before a test adds it, or it would have no name to be known by.
    void SetUp() override {
        OffscreenTest::SetUp();
        engine->components().add<FakeMover>("PathMover");
    }
    // The collider's 6 by 8 differs from the sprite sizes set in the tests, so a size taken from
    // the wrong component shows.
    engine::SpriteRenderer& pictured(const char* name) {
        engine::GameObject& g = engine->createObject(name);
        g.addComponent<engine::BoxCollider>().size = {6, 1, 8};
        return g.addComponent<engine::SpriteRenderer>();
    }
};

TEST_F(WorldPictures, TheSpriteRendererSaysThePictureItsSizeTimesTheScaleAndItsOrder) {
    engine::SpriteRenderer& s = pictured("LandingZone");
    s.sprite = "art/field/runway";
    s.size = {3, 5};
    s.sortingOrder = 7;
    s.color = {1, 1, 1, 0.5f};
    s.transform().setPosition({1, 0, -18});
    // The sprite's second side follows the z scale: 5 * 0.5 = 2.5, where the y scale would leave
    // 5. The first is 3 * 2 = 6.
    s.transform().setLocalScale({2, 1, 0.5f});
    auto p = frontend::pictureFor(s.gameObject());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sprite, "art/field/runway");
    EXPECT_EQ(p->order, 7);
    EXPECT_NEAR(p->size.x, 6.0f, 1e-5f) << "the sprite's width times the scale, not the collider's";
    EXPECT_NEAR(p->size.y, 2.5f, 1e-5f);
    EXPECT_TRUE(p->center == Vec3(1, 0, -18));
    EXPECT_FLOAT_EQ(p->color.a, 0.5f);
    EXPECT_FALSE(p->airplane);

    s.setEnabled(false);
    EXPECT_FALSE(frontend::pictureFor(s.gameObject())) << "a disabled sprite draws nothing";
    engine::GameObject& bare = engine->createObject("Ground");
    bare.addComponent<engine::BoxCollider>().size = {30, 0.2f, 52};
    EXPECT_FALSE(frontend::pictureFor(bare)) << "an object without a sprite is not drawn";
}

TEST_F(WorldPictures, AirplanesAreTurnedToTheirHeadingAndMarkedAsAirplanes) {
    engine::SpriteRenderer& s = pictured("Airplane3(Clone)");
    s.sprite = "art/planes/airplane3";
    s.gameObject().addComponent<FakeMover>();
    // A yaw of 90 degrees carries forward from +z to +x, and right from +x to -z.
    s.transform().setEulerAngles({0, 90, 0});  // heading east (+x)
    auto p = frontend::pictureFor(s.gameObject());
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->airplane);
    EXPECT_TRUE(p->forward == Vec3(1, 0, 0));
    EXPECT_TRUE(p->right == Vec3(0, 0, -1));
}

TEST(BucketPixels, NeverSmallerThanAskedAndAtMostOneStepLarger) {
    int previous = 0;
    // Steps of 1.3% are finer than the 9.5% allowed between buckets, so neighbouring sizes often
    // share one and its edges are probed closely.
    for (float px = 0.5f; px < 4000.0f; px *= 1.013f) {
        int b = frontend::bucketPixels(px);
        EXPECT_GE(static_cast<float>(b), px);
        EXPECT_LE(static_cast<float>(b), px * 1.095f + 1.0f) << px << ": one step and the rounding to whole pixels";
        EXPECT_GE(b, previous) << "grows with the size";
        previous = b;
    }
}

TEST_F(WorldPictures, VectorPicturesAreRasterisedAtTheirDrawnSize) {
    // The bounds allow a width of 24 to 27 for the first side and 300 to 331 for the second.
    for (float side : {24.0f, 300.0f}) {
        frontend::CachedTexture t = renderer->pictures().picture("art/planes/airplane1", side, side);
        ASSERT_NE(t.texture, nullptr);
        EXPECT_GE(t.width, static_cast<int>(side));
        EXPECT_LE(t.width, static_cast<int>(side * 1.1f) + 1);
    }
    // Counts on the loop having ended with 300: that texture is the one the request for 299 by 298
    // must find.
    std::size_t before = renderer->pictures().size();
    (void)renderer->pictures().picture("art/planes/airplane1", 299.0f, 298.0f);
    EXPECT_EQ(renderer->pictures().size(), before) << "a size within the same step reuses the texture";
    EXPECT_EQ(renderer->pictures().picture("art/none/such", 10, 10).texture, nullptr);
}

}  // namespace
