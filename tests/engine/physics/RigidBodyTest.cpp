/*
 * Checks the rigid body state on its own, without a collision world: explosion impulses, velocity
 * and force integration, and the kinematic switch. Positions are passed in and returned by
 * integrate, while velocity and pending forces stay in the body between calls, so the steps within
 * a test build on one another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/RigidBody.h"

using namespace engine;
using namespace engine::physics;

namespace {
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

// The kick falls off linearly to zero at the radius and is divided by mass: 200 * (1 - 2.5 / 5) =
// 100, or 25 for mass 4. The diagonal case lies at distance 1, hence 200 * 0.8 = 160 along its
// unit direction.
TEST(PhysicsRigidBody, ExplosionImpulse) {
    const Vec3 center{2, 0, 3};
    struct Case {
        const char* name;
        Vec3 body;
        float mass;
        bool kinematic;
        float radius;
        Vec3 expectedVelocity;
    };
    const Case cases[] = {
        // The game's crash: force 200 centred on the airplane itself. No direction exists; up is chosen.
        {"centred on the body", center, 1, false, 5, {0, 200, 0}},
        {"half way out", center + Vec3{2.5f, 0, 0}, 1, false, 5, {100, 0, 0}},
        {"diagonal, a fifth of the way", center + Vec3{0, -0.6f, -0.8f}, 1, false, 5, {0, -0.6f * 160, -0.8f * 160}},
        {"heavier body moves less", center + Vec3{2.5f, 0, 0}, 4, false, 5, {25, 0, 0}},
        {"at the radius", center + Vec3{0, 0, 5}, 1, false, 5, {0, 0, 0}},
        {"beyond the radius", center + Vec3{0, 0, 7}, 1, false, 5, {0, 0, 0}},
        {"kinematic body ignores it", center, 1, true, 5, {0, 0, 0}},
        {"zero radius reaches nothing", center, 1, false, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        RigidBodyState body;
        // A nonzero start shows that the impulse adds to the velocity rather than replacing it.
        body.velocity = {1, 0, 0};
        body.mass = c.mass;
        body.isKinematic = c.kinematic;
        body.addExplosionForce(200, center, c.radius, c.body);
        SCOPED_TRACE(c.name);
        expectNear(body.velocity, Vec3{1, 0, 0} + c.expectedVelocity, 1e-3f);
    }

    // Zero mass must not turn the impulse into an infinite or NaN velocity.
    RigidBodyState massless;
    massless.mass = 0;
    massless.addExplosionForce(200, center, 5, center);
    EXPECT_TRUE(std::isfinite(massless.velocity.y) && massless.velocity.y > 0);
}

TEST(PhysicsRigidBody, IntegratesVelocityAndForces) {
    RigidBodyState body;
    body.velocity = {2, 0, 0};
    Vec3 p = body.integrate({1, 1, 1}, 0.5f);
    expectNear(p, {2, 1, 1});
    expectNear(body.velocity, {2, 0, 0});  // no gravity by default: level flight stays level

    // A continuous force acts over one step only: dv = F / m * dt.
    body.mass = 2;
    body.addForce({0, 0, 8});
    // Velocity is updated before position: z speed becomes 8 / 2 * 0.5 = 2, and the same step
    // already moves z by 2 * 0.5 = 1.
    p = body.integrate(p, 0.5f);
    expectNear(body.velocity, {2, 0, 2});
    expectNear(p, {3, 1, 2});
    // The force was used up by the previous step, so the speed holds.
    p = body.integrate(p, 0.5f);
    expectNear(body.velocity, {2, 0, 2});

    // Gravity ignores the mass of 2: 9.81 * 0.1 = 0.981 downwards.
    body.useGravity = true;
    p = body.integrate(p, 0.1f);
    expectNear(body.velocity, {2, -0.981f, 2});
    expectNear(p, {4.2f, 1 - 0.0981f, 3.2f});
}

TEST(PhysicsRigidBody, KinematicBodyStaysWhereItsOwnerPutsIt) {
    RigidBodyState body;
    body.isKinematic = true;
    body.useGravity = true;
    body.velocity = {5, 0, 0};
    body.addForce({100, 0, 0}, ForceMode::Impulse);
    expectNear(body.integrate({1, 2, 3}, 1.0f), {1, 2, 3});
    expectNear(body.velocity, {5, 0, 0});

    // Released by a crash, it starts from the explosion kick alone.
    body.isKinematic = false;
    body.useGravity = false;
    // Kinematic mode kept the old velocity of 5, which would otherwise carry over into the
    // release.
    body.velocity = {};
    body.addExplosionForce(200, {1, 2, 3}, 5, {1, 2, 3});
    // The upward kick of 200 over 0.02 s lifts y by 4, from 2 to 6.
    expectNear(body.integrate({1, 2, 3}, 0.02f), {1, 6, 3});
}
