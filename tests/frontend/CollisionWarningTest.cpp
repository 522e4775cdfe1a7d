/*
 * Checks the red warning around airplanes about to collide, first as arithmetic and then on drawn
 * pixels. willTouch() is given positions and velocities directly, while update() is given frames
 * of positions and has to derive the velocities itself. The CollisionHalo fixture attaches a
 * renderer to the engine and moves objects between ticks, so the warning comes out of drawn
 * frames. Both ways of feeding frames need two of them before a warning, because a first sighting
 * gives a position but no speed.
 */
#include <gtest/gtest.h>

#include "FrontendTestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "frontend/CollisionWarning.h"

using engine::Vec3;
using frontend::CollisionWarning;

namespace {

struct Case {
    const char* what;
    Vec3 p1, v1, p2, v2;
    bool touches;
};

TEST(CollisionWarning, PredictsTouchingWithinTwoSecondsOnPresentCourses) {
    const float reach = 1.0f;
    const Case cases[] = {
        {"head on, meeting in 1 s", {-3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {-3, 0, 0}, true},
        {"head on, meeting in 3 s", {-9, 0, 0}, {3, 0, 0}, {9, 0, 0}, {-3, 0, 0}, false},
        {"already touching, flying apart", {0, 0, 0}, {-1, 0, 0}, {0.8f, 0, 0}, {1, 0, 0}, true},
        {"side by side on parallel courses", {0, 0, 0}, {0, 0, 4}, {2, 0, 0}, {0, 0, 4}, false},
        {"crossing the same point a second apart", {-4, 0, 0}, {4, 0, 0}, {0, 0, -8}, {0, 0, 4}, false},
        {"crossing the same point together", {-4, 0, 0}, {4, 0, 0}, {0, 0, -4}, {0, 0, 4}, true},
        {"closest pass just outside reach", {-3, 0, 1.05f}, {3, 0, 0}, {3, 0, 0}, {-3, 0, 0}, false},
        {"different heights still meet on the field", {-3, 2, 0}, {3, 0, 0}, {3, -1, 0}, {-3, 0, 0}, true},
        {"both holding still, apart", {0, 0, 0}, {}, {5, 0, 0}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionWarning::willTouch(c.p1, c.v1, c.p2, c.v2, reach), c.touches) << c.what;
}

TEST(CollisionWarning, EstimatesVelocityFromFramesAndKeepsItWhilePaused) {
    CollisionWarning w;
    engine::ObjectId a{1, 1}, b{2, 1};
    // Four units apart, closing at 2 units per second each: touching (reach 1) in 0.75 s.
    w.update({{a, {-2, 0, 0}, 0.5f}, {b, {2, 0, 0}, 0.5f}}, 0.1f);
    EXPECT_EQ(w.warnedCount(), 0u) << "no velocity is known on first sight";
    // Each moved 0.2 units in 0.1 s, hence the 2 units per second below.
    w.update({{a, {-1.8f, 0, 0}, 0.5f}, {b, {1.8f, 0, 0}, 0.5f}}, 0.1f);
    EXPECT_NEAR(w.velocityOf(a).x, 2.0f, 1e-3f);
    EXPECT_TRUE(w.isWarned(a));
    EXPECT_TRUE(w.isWarned(b));

    // A time step of 0 gives no speed to work out, so the earlier velocities have to stand.
    w.update({{a, {-1.8f, 0, 0}, 0.5f}, {b, {1.8f, 0, 0}, 0.5f}}, 0.0f);
    EXPECT_TRUE(w.isWarned(a)) << "a paused frame keeps the courses";

    // One turns away: b now flies off along +z at 2 units per second.
    w.update({{a, {-1.6f, 0, 0}, 0.5f}, {b, {1.8f, 0, 0.2f}, 0.5f}}, 0.1f);
    // On these courses the two are nearest after 0.7 s, about 2.5 units apart and so beyond their
    // joint reach of 1.
    w.update({{a, {-1.4f, 0, 0}, 0.5f}, {b, {1.8f, 0, 0.4f}, 0.5f}}, 0.1f);
    EXPECT_FALSE(w.isWarned(a));

    // An airplane that left the field is forgotten.
    w.update({{a, {-1.2f, 0, 0}, 0.5f}}, 0.1f);
    EXPECT_EQ(w.velocityOf(b).sqrMagnitude(), 0.0f);
}

// The game's mover, as far as the front end knows it: a component registered as "PathMover".
class FakeMover : public engine::Component {};

class CollisionHalo : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        makeEngine(160, 160);
        engine->components().add<FakeMover>("PathMover");
        engine::GameObject& cam = engine->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 40, 0});
        // Looking straight down, world x runs along screen x and world z along screen y: (0.3, 0,
        // 5) appears at pixel (83, 130).
        cam.transform().setEulerAngles({90, 0, 0});
        auto& camera = cam.addComponent<engine::Camera>();
        camera.orthographic = true;
        camera.orthographicSize = 8;  // 10 pixels per unit
        camera.background = {0, 0, 0, 1};
        engine->setRenderer(renderer.get());  // the warning follows the frames the renderer sees
    }
    // The renderer is declared after the engine and so destroyed first; without this the engine
    // would be left pointing at it.
    void TearDown() override { engine->setRenderer(nullptr); }
    engine::GameObject& plane(const char* name, Vec3 at) {
        engine::GameObject& g = engine->createObject(name);
        g.transform().setPosition(at);
        g.addComponent<FakeMover>();
        auto& sprite = g.addComponent<engine::SpriteRenderer>();  // as the packaged airplanes carry it
        sprite.sprite = "art/planes/airplane1";
        sprite.size = {2.4f, 2.4f};
        sprite.sortingOrder = 30;
        return g;
    }
    // Red that is not part of the (white, blue) airplane drawing, in a square around a point.
    int haloPixelsAround(int cx, int cy) {
        // The square is 41 pixels wide and the sprite 24, which leaves about 8 pixels on each side
        // for the halo. The centre must lie at least 20 pixels inside the picture.
        int red = 0;
        for (int y = cy - 20; y <= cy + 20; ++y)
            for (int x = cx - 20; x <= cx + 20; ++x) {
                fetest::Rgba p = pixel(x, y);
                if (p.r > 80 && p.r > 2 * p.g && p.r > 2 * p.b) ++red;
            }
        return red;
    }
};

// The pair closes at 6 units per second from 5.4 apart, while the third airplane never comes
// nearer than 5 units to either. The three squares searched do not overlap, so one halo cannot be
// counted for another airplane.
TEST_F(CollisionHalo, RedHaloAroundTwoAirplanesOnACollisionCourseOnly) {
    engine::GameObject& a = plane("Airplane1", {-3, 0, 0});
    engine::GameObject& b = plane("Airplane1", {3, 0, 0});
    engine::GameObject& c = plane("Airplane1", {0, 0, 5});
    engine->tick(0.1);
    a.transform().setPosition({-2.7f, 0, 0});
    b.transform().setPosition({2.7f, 0, 0});
    c.transform().setPosition({0.3f, 0, 5});  // flying along, far from the others
    engine->tick(0.1);
    EXPECT_GT(haloPixelsAround(80 - 27, 80), 40) << "left airplane of the pair";
    EXPECT_GT(haloPixelsAround(80 + 27, 80), 40) << "right airplane of the pair";
    EXPECT_EQ(haloPixelsAround(80 + 3, 80 + 50), 0) << "the airplane on its own course";
    EXPECT_EQ(renderer->collisionWarning().warnedCount(), 2u);
}

}  // namespace
