#pragma once
// Collider and rigid-body components over the collision world.
//
// Trigger contacts: a pair is reported when both colliders are active and enabled, at least one is a
// trigger, and not both are static. A collider is static when neither its object nor any parent
// carries a Rigidbody. On contact start every active component of each side's object gets
// onTriggerEnter(other collider); on contact end onTriggerExit(other). The end is reported once, also
// when one side is deactivated or destroyed: the survivor hears it at once, while the collider going
// away still exists.
//
// The physics system that moves bodies and finds the contacts is in PhysicsSystem.h.

#include <cstddef>
#include <cstdint>

#include "engine/math/Math.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider : public Component {
public:
    Vec3 center{};
    bool isTrigger = false;

    // The collider's shape in world space, from its object's transform.
    [[nodiscard]] virtual physics::Shape worldShape() const = 0;
    [[nodiscard]] bool isStatic() const;

    // The same two, remembered: the shape until the transform (or one above it) or the shape's own fields
    // change, isStatic() until its object or one above it is re-parented or gets or loses a rigid body.
    [[nodiscard]] const physics::Shape& cachedWorldShape() const;
    [[nodiscard]] bool cachedIsStatic() const;

    void readFields(FieldReader& reader) override;

protected:
    void engineOnActiveChanged(bool active) override;
    // The fields besides `center` that the world shape is made from (size, radius), as a vector.
    [[nodiscard]] virtual Vec3 shapeFields() const = 0;

private:
    friend class PhysicsSystem;
    physics::ProxyHandle proxy_;
    std::size_t physicsSlot_ = 0;  // index in the physics system's collider list while in it

    mutable physics::Shape shape_{physics::Sphere{}};
    mutable std::uint64_t shapeVersion_ = 0;  // the transform's world version the shape was made at; 0 none
    mutable Vec3 shapeCenter_;
    mutable Vec3 shapeFields_;
    mutable bool isStatic_ = true;
    mutable std::uint64_t staticVersion_ = 0;  // the object's body stamp isStatic_ was found at; 0 none
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    [[nodiscard]] physics::Shape worldShape() const override;
    void readFields(FieldReader& reader) override;

protected:
    [[nodiscard]] Vec3 shapeFields() const override { return size; }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    [[nodiscard]] physics::Shape worldShape() const override;
    void readFields(FieldReader& reader) override;

protected:
    [[nodiscard]] Vec3 shapeFields() const override { return {radius, 0.0f, 0.0f}; }
};

class Rigidbody : public Component {
public:
    Rigidbody() { markAsBody(); }

    physics::RigidBodyState state;

    [[nodiscard]] bool isKinematic() const { return state.isKinematic; }
    void setKinematic(bool k) { state.isKinematic = k; }
    [[nodiscard]] Vec3 velocity() const { return state.velocity; }
    void setVelocity(const Vec3& v) { state.velocity = v; }
    // An explosion of `force` centred on `position`, fading to nothing at `radius`, applied as a force
    // over the next physics step.
    void addExplosionForce(float force, const Vec3& position, float radius);

    void readFields(FieldReader& reader) override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsSystem;
    std::size_t physicsSlot_ = static_cast<std::size_t>(-1);  // index in the physics system's body list
};

}  // namespace engine
