/*
 * Turns pushes into motion in two ways: continuous modes gather in pendingAcceleration until
 * integrate() spends and clears them, while instant modes change velocity at once. Explosions
 * reduce to a scaled direction handed to addForce, so mass and mode are handled in one place.
 * Position is passed in and returned, not stored.
 */
#include "engine/physics/RigidBody.h"

namespace engine::physics {

void RigidBodyState::addForce(const Vec3& force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            pendingAcceleration += force / effectiveMass();
            break;
        case ForceMode::Acceleration:
            pendingAcceleration += force;
            break;
        case ForceMode::Impulse:
            velocity += force / effectiveMass();
            break;
        case ForceMode::VelocityChange:
            velocity += force;
            break;
    }
}

void RigidBodyState::addExplosionForce(float force, const Vec3& explosionPosition, float radius,
                                       const Vec3& bodyPosition, ForceMode mode) {
    // Written as !(radius > 0) so that a NaN radius is rejected too.
    if (isKinematic || !(radius > 0)) return;
    const Vec3 offset = bodyPosition - explosionPosition;
    const float dist = offset.magnitude();
    if (dist >= radius) return;
    constexpr float kCentred = 1e-6f;
    const Vec3 direction = dist > kCentred ? offset / dist : Vec3::up();
    // With force 10, radius 4 and distance 1 the push is 10 * 0.75 = 7.5.
    addForce(direction * (force * (1.0f - dist / radius)), mode);
}

Vec3 RigidBodyState::integrate(const Vec3& position, float dt) {
    if (isKinematic) {
        pendingAcceleration = Vec3{};
        return position;
    }
    Vec3 acceleration = pendingAcceleration;
    if (useGravity) acceleration += kGravity;
    pendingAcceleration = Vec3{};
    velocity += acceleration * dt;
    return position + velocity * dt;
}

}  // namespace engine::physics
