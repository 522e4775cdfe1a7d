#include <gtest/gtest.h>

#include "FrontendTestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"
#include "frontend/WorldPictures.h"

using engine::Vec3;

namespace {

// Stand-ins for the game's components: the front end knows them only by their registered names.
class FakeParking : public engine::Component {};
class FakeNoLanding : public engine::Component {};
class FakeMover : public engine::Component {};
class FakeBorder : public engine::Component {};

class WorldPictures : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        auto& r = engine->components();
        r.add<FakeParking>("Parking");
        r.add<FakeNoLanding>("CheckTriggerFalse");
        r.add<FakeMover>("PathMover");
        r.add<FakeBorder>("DeathCollider");
    }
    engine::GameObject& boxed(const char* name, Vec3 size) {
        engine::GameObject& g = engine->createObject(name);
        g.addComponent<engine::BoxCollider>().size = size;
        return g;
    }
    frontend::PictureExists exists = [](std::string_view path) { return path == "art/planes/airplane3"; };
};

TEST_F(WorldPictures, RolesPickTheirDrawingAndTheColliderFootprint) {
    struct Case {
        const char* name;
        const char* tag;
        void (*role)(engine::GameObject&);
        const char* sprite;
        int order;
    };
    const Case cases[] = {
        {"LandingZone", "Untagged", [](engine::GameObject& g) { g.addComponent<FakeParking>(); }, "art/field/runway",
         frontend::order::kRunway},
        {"NoLandingZone", "Untagged", [](engine::GameObject& g) { g.addComponent<FakeNoLanding>(); },
         "art/field/no_landing", frontend::order::kNoLandingZone},
        {"Tree 2", "Obstacle", nullptr, "art/field/tree", frontend::order::kObstacle},
        {"ControlTower", "Obstacle", nullptr, "art/field/tower", frontend::order::kObstacle},
        {"Obstacle", "Obstacle", nullptr, "art/field/hangar", frontend::order::kObstacle},
    };
    for (const Case& c : cases) {
        engine::GameObject& g = boxed(c.name, {6, 1, 8});
        g.setTag(c.tag);
        g.transform().setPosition({1, 0, -18});
        g.transform().setLocalScale({2, 1, 0.5f});
        if (c.role) c.role(g);
        auto p = frontend::pictureFor(g, exists);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(p->sprite, c.sprite) << c.name;
        EXPECT_EQ(p->order, c.order) << c.name;
        EXPECT_NEAR(p->size.x, 12.0f, 1e-4f) << c.name << ": the box's width times the scale";
        EXPECT_NEAR(p->size.y, 4.0f, 1e-4f) << c.name;
        EXPECT_TRUE(p->center == Vec3(1, 0, -18)) << c.name;
    }
    EXPECT_FALSE(frontend::pictureFor(boxed("Ground", {30, 0.2f, 52}), exists)) << "the ground is not drawn";
    auto edge = frontend::pictureFor(
        *[&] {
            auto* g = &boxed("Top", {40, 4, 4});
            g->addComponent<FakeBorder>();
            return g;
        }(),
        exists);
    ASSERT_TRUE(edge);
    EXPECT_TRUE(edge->sprite.empty()) << "the field's edge is a plain shade";
}

TEST_F(WorldPictures, AirplanesAreTurnedToTheirHeadingAndDrawnByKind) {
    engine::GameObject& g = boxed("Airplane3(Clone)", {1.6f, 1.6f, 1.6f});
    g.addComponent<FakeMover>();
    g.transform().setEulerAngles({0, 90, 0});  // heading east (+x)
    auto p = frontend::pictureFor(g, exists);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->airplane);
    EXPECT_EQ(p->sprite, "art/planes/airplane3");
    EXPECT_TRUE(p->forward == Vec3(1, 0, 0));
    EXPECT_TRUE(p->right == Vec3(0, 0, -1));
    EXPECT_EQ(frontend::airplaneSprite("Airplane7", exists), "art/planes/airplane1") << "unknown kinds fall back";
}

TEST_F(WorldPictures, SpriteRendererOverridesTheRole) {
    engine::GameObject& g = boxed("LandingZone", {6, 1, 8});
    g.addComponent<FakeParking>();
    auto& s = g.addComponent<engine::SpriteRenderer>();
    s.sprite = "art/field/custom";
    s.size = {3, 5};
    s.sortingOrder = 7;
    auto p = frontend::pictureFor(g, exists);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sprite, "art/field/custom");
    EXPECT_EQ(p->order, 7);
    EXPECT_NEAR(p->size.y, 5.0f, 1e-5f);
}

TEST(BucketPixels, NeverSmallerThanAskedAndAtMostOneStepLarger) {
    int previous = 0;
    for (float px = 0.5f; px < 4000.0f; px *= 1.013f) {
        int b = frontend::bucketPixels(px);
        EXPECT_GE(static_cast<float>(b), px);
        EXPECT_LE(static_cast<float>(b), px * 1.095f + 1.0f) << px << ": one step and the rounding to whole pixels";
        EXPECT_GE(b, previous) << "grows with the size";
        previous = b;
    }
}

TEST_F(WorldPictures, VectorPicturesAreRasterisedAtTheirDrawnSize) {
    for (float side : {24.0f, 300.0f}) {
        frontend::CachedTexture t = renderer->pictures().picture("art/planes/airplane1", side, side);
        ASSERT_NE(t.texture, nullptr);
        EXPECT_GE(t.width, static_cast<int>(side));
        EXPECT_LE(t.width, static_cast<int>(side * 1.1f) + 1);
    }
    std::size_t before = renderer->pictures().size();
    (void)renderer->pictures().picture("art/planes/airplane1", 299.0f, 298.0f);
    EXPECT_EQ(renderer->pictures().size(), before) << "a size within the same step reuses the texture";
    EXPECT_EQ(renderer->pictures().picture("art/none/such", 10, 10).texture, nullptr);
}

}  // namespace
