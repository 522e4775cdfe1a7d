#pragma once
// Rigid-body motion on plain data: velocity, forces and explosion impulses, integrated by the
// caller once per physics step. No rotation: the game's crash turn-over is a tween, not physics.

#include "engine/math/Math.h"

namespace engine::physics {

// How addForce interprets its vector.
enum class ForceMode {
    Force,           // continuous force, applied over the next integrate(): dv = F / m * dt
    Acceleration,    // continuous, mass ignored: dv = a * dt
    Impulse,         // instant: dv = J / m
    VelocityChange,  // instant, mass ignored: dv = v
};

struct RigidBodyState {
    static constexpr Vec3 kGravity{0.0f, -9.81f, 0.0f};
    // Masses below this are treated as this, so a zero or negative mass never divides by zero.
    static constexpr float kMinMass = 1e-7f;

    Vec3 velocity;
    bool isKinematic = false;  // moved by its owner; forces and gravity do not touch it
    float mass = 1.0f;
    bool useGravity = false;   // airplanes fly level: no gravity unless asked for
    Vec3 pendingAcceleration;  // continuous forces gathered for the next integrate()

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);

    // The usual explosion: magnitude force * (1 - distance / radius), zero at and beyond the
    // radius, pushing from the explosion towards the body. A body exactly at the explosion centre
    // (the game centres a crash explosion on the airplane itself) has no direction to be pushed
    // in; it is pushed straight up (+y), towards the top-down camera, with the full force.
    // A radius <= 0 reaches nothing. Impulse by default: one instant kick.
    void addExplosionForce(float force, const Vec3& explosionPosition, float radius, const Vec3& bodyPosition,
                           ForceMode mode = ForceMode::Impulse);

    // Advances one step with semi-implicit Euler (velocity first, then position) and returns the
    // new position. A kinematic body stays where its owner put it; pending forces are dropped.
    [[nodiscard]] Vec3 integrate(const Vec3& position, float dt);

    [[nodiscard]] float effectiveMass() const { return mass > kMinMass ? mass : kMinMass; }
};

}  // namespace engine::physics
