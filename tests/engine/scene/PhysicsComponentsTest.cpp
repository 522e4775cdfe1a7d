/*
 * Drives colliders, rigid bodies, the camera and rays through a real engine stepped by hand, and
 * checks contacts, ray hits, explosion pushes and the static flag. The fixture builds spheres that
 * carry a probe, whose hooks write to a shared log; the contact tests step the engine and read the
 * enter and exit lines back from it. That log outlives a test, so it is cleared before each one,
 * and again inside a test where earlier lines would mix with the next result.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "support/Probe.h"

using namespace engine;
using testsupport::hookLog;
using testsupport::Probe;

namespace {
class PhysicsComponentsTest : public ::testing::Test {
protected:
    void SetUp() override { hookLog().clear(); }

    // A body starts out kinematic, so the object stays put until a test makes it dynamic. The
    // probe's label is the object's name, which is why log lines read "a.enter" or "b.exit".
    GameObject& sphere(const std::string& name, Vec3 at, bool trigger, bool body) {
        GameObject& g = engine.createObject(name);
        g.transform().setPosition(at);
        g.addComponent<SphereCollider>().isTrigger = trigger;
        if (body) g.addComponent<Rigidbody>().setKinematic(true);
        g.addComponent<Probe>().label = name;
        return g;
    }
    // Keeps the log's order and drops the other hooks' lines, such as awake and enable. The log is
    // left as it was, so a second call returns the earlier contacts again unless the test clears
    // it.
    std::vector<std::string> contactLines() const {
        std::vector<std::string> out;
        for (const auto& l : hookLog())
            if (l.ends_with(".enter") || l.ends_with(".exit")) out.push_back(l);
        return out;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.tick(1.0 / 60.0);
    }
    Engine engine;
};
}  // namespace

TEST_F(PhysicsComponentsTest, MovingBodiesEnterOnceAndExitOnce) {
    GameObject& a = sphere("a", {-3, 0, 0}, true, true);
    sphere("b", {3, 0, 0}, true, false);
    a.getComponent<Rigidbody>()->setKinematic(false);
    a.getComponent<Rigidbody>()->setVelocity({6, 0, 0});  // passes through b in about a second
    frames(120);
    auto lines = contactLines();
    // This has to be an assert: the sorts below step two lines in, which a shorter list does not
    // have.
    ASSERT_EQ(lines.size(), 4u);
    // Each half is sorted on its own, so the order within the pair is free, but an exit logged
    // before the second enter still fails.
    std::sort(lines.begin(), lines.begin() + 2);
    std::sort(lines.begin() + 2, lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"a.enter", "b.enter", "a.exit", "b.exit"}));
    // Two seconds at 6 units per second from -3 lead to about 9, so passing 5 shows that the
    // trigger contact did not hold the body back.
    EXPECT_GT(a.transform().position().x, 5.0f);
}

TEST_F(PhysicsComponentsTest, DestroyedSideEndsTheContactOnce) {
    GameObject& a = sphere("a", {0, 0, 0}, true, true);
    sphere("b", {0.5f, 0, 0}, true, false);
    frames(2);
    auto lines = contactLines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"a.enter", "b.enter"}));
    hookLog().clear();
    engine.destroy(&a);
    frames(3);
    // The destroyed side logs no exit of its own, and three frames give a repeated exit from b
    // time to show up.
    EXPECT_EQ(contactLines(), (std::vector<std::string>{"b.exit"}));
}

TEST_F(PhysicsComponentsTest, DeactivationEndsAndReactivationRestartsTheContact) {
    GameObject& a = sphere("a", {0, 0, 0}, true, true);
    // One trigger in the pair is enough: b is solid, yet both sides are told.
    sphere("b", {0.5f, 0, 0}, false, false);
    frames(2);
    hookLog().clear();
    a.setActive(false);
    EXPECT_EQ(contactLines(), (std::vector<std::string>{"b.exit"})) << "told at once";
    frames(1);
    a.setActive(true);
    frames(2);
    // Within one pair the two sides hear of it in key order; sort that part away.
    auto lines = contactLines();
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"b.exit", "a.enter", "b.enter"}));
    hookLog().clear();
    // Off and on again between two steps: it left, so it enters again.
    a.setActive(false);
    // The pair overlaps in the steps before and after, so comparing one step with the next would
    // miss that it had parted.
    a.setActive(true);
    frames(1);
    lines = contactLines();
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"b.exit", "a.enter", "b.enter"}));
}

TEST_F(PhysicsComponentsTest, StaticPairsAndNonTriggersStaySilent) {
    sphere("a", {0, 0, 0}, true, false);
    sphere("b", {0.5f, 0, 0}, true, false);  // both static
    // With a body of its own, c would make contact with the triggers a and b if it stood near
    // them; 10 units along z keep the pairs apart.
    sphere("c", {0, 0, 10}, false, true);
    sphere("d", {0.5f, 0, 10}, false, false);  // no trigger
    frames(3);
    EXPECT_TRUE(contactLines().empty());
}

TEST_F(PhysicsComponentsTest, CameraRayHitsTheNearestCollider) {
    GameObject& cam = engine.createObject("Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 40, 0});
    cam.transform().setEulerAngles({90, 0, 0});
    cam.addComponent<Camera>();
    GameObject& ground = engine.createObject("Ground");
    // One unit thick and centred at y = -1, the box has its top at y = -0.5, the height the second
    // ray must hit.
    ground.addComponent<BoxCollider>().size = {30, 1, 52};
    ground.transform().setPosition({0, -1, 0});
    GameObject& plane = sphere("plane", {4, 0, 7}, false, true);
    frames(1);
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    // Projecting a known point and turning the result back into a ray aims at that point, provided
    // both calls get the same screen size.
    Vec3 s = main->worldToScreenPoint({4, 0, 7}, engine.screenWidth(), engine.screenHeight());
    auto hit = engine.raycast(main->screenPointToRay({s.x, s.y}, engine.screenWidth(), engine.screenHeight()));
    ASSERT_TRUE(hit);
    // The ground lies under this point too, so the ray would reach both and must report the nearer
    // one.
    EXPECT_EQ(&hit->collider->gameObject(), &plane);
    Vec3 g = main->worldToScreenPoint({-10, -0.5f, -20}, engine.screenWidth(), engine.screenHeight());
    hit = engine.raycast(main->screenPointToRay({g.x, g.y}, engine.screenWidth(), engine.screenHeight()));
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), &ground);
    EXPECT_NEAR(hit->point.y, -0.5f, 1e-3f);
}

TEST_F(PhysicsComponentsTest, ExplosionPushesOnlyDynamicBodies) {
    GameObject& a = sphere("a", {0, 0, 0}, true, true);
    Rigidbody& body = *a.getComponent<Rigidbody>();
    body.addExplosionForce(200, {0, 0, 0}, 5);
    frames(1);
    EXPECT_NEAR(a.transform().position().y, 0.0f, 1e-6f) << "kinematic bodies ignore forces";
    body.setKinematic(false);
    // At 2.5 of a radius of 5 the push is 200 * (1 - 2.5 / 5) = 100, all along +x. The speed
    // expected below takes the default mass to be 1.
    body.addExplosionForce(200, {-2.5f, 0, 0}, 5);
    frames(1);
    // Half strength at half the radius, over one 60 Hz step: 100 / 60 units per second.
    EXPECT_NEAR(body.velocity().x, 100.0f / 60.0f, 1e-3f);
    EXPECT_GT(a.transform().position().x, 0.0f);
    EXPECT_NEAR(body.velocity().y, 0.0f, 1e-6f);
}

// Whether a collider is static follows the rigid bodies on its object and above it as they come and go,
// and its moves to another parent; other changes to the scene leave the answer as it was.
TEST_F(PhysicsComponentsTest, StaticFollowsTheBodiesAboveTheColliderAsTheyComeAndGo) {
    GameObject& carrier = engine.createObject("carrier");
    GameObject& plain = engine.createObject("plain");
    GameObject& child = engine.createObject("child", &plain);
    auto& collider = child.addComponent<SphereCollider>();
    frames(1);
    EXPECT_TRUE(collider.cachedIsStatic());

    auto& body = plain.addComponent<Rigidbody>();
    // No frame runs between attaching the body and this check, so the cached answer has to be
    // renewed by the time it is read.
    EXPECT_FALSE(collider.cachedIsStatic()) << "a body attached above it";
    engine.createObject("unrelated").addComponent<Probe>();
    EXPECT_FALSE(collider.cachedIsStatic());
    engine.destroy(&body);
    frames(1);
    EXPECT_TRUE(collider.cachedIsStatic()) << "the body above it was destroyed";

    // A kinematic body counts as well: the collider stops being static once it hangs under this
    // one.
    carrier.addComponent<Rigidbody>().setKinematic(true);
    EXPECT_TRUE(collider.cachedIsStatic()) << "a body elsewhere";
    child.setParent(&carrier);
    EXPECT_FALSE(collider.cachedIsStatic()) << "moved under a body";
    child.setParent(nullptr);
    EXPECT_TRUE(collider.cachedIsStatic()) << "moved out again";
    child.addComponent<Rigidbody>();
    EXPECT_FALSE(collider.cachedIsStatic()) << "a body on its own object";
}
