/*
 * Ties collider and rigid-body components to the physics system: they are added when they become
 * active and removed when they stop being so. Each collider builds its world-space shape from its
 * own fields and its transform. The cached getters redo that work only when a remembered version
 * number or field no longer matches.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"

namespace engine {

// ---- components ------------------------------------------------------------------------------

bool Collider::isStatic() const {
    // A kinematic body counts as well: the test is whether a Rigidbody is found, not how it is set
    // up.
    return gameObject().getComponentInParent<Rigidbody>() == nullptr;
}

const physics::Shape& Collider::cachedWorldShape() const {
    const std::uint64_t version = transform().worldVersion();
    const Vec3 fields = shapeFields();
    // Compared exactly because Vec3's == has a tolerance: moving center.x from 0 to 0.000005 gives
    // a squared distance of 2.5e-11, below 1e-10, and the old shape would stay.
    if (version != shapeVersion_ || !center.exactlyEquals(shapeCenter_) || !fields.exactlyEquals(shapeFields_)) {
        shape_ = worldShape();
        shapeVersion_ = version;
        shapeCenter_ = center;
        shapeFields_ = fields;
    }
    // The reference is to the member itself, so a later call that rebuilds the shape changes what
    // the caller sees.
    return shape_;
}

bool Collider::cachedIsStatic() const {
    const std::uint64_t version = gameObject().bodyStamp();
    if (version != staticVersion_) {
        isStatic_ = isStatic();
        staticVersion_ = version;
    }
    return isStatic_;
}

void Collider::readFields(FieldReader& r) {
    r.read("center", center);
    r.read("isTrigger", isTrigger);
}

void Collider::engineOnActiveChanged(bool active) {
    if (active)
        engine().physics().add(*this);
    else
        engine().physics().remove(*this);
}

physics::Shape BoxCollider::worldShape() const {
    const Transform& t = transform();
    return physics::worldBox(center, size, t.position(), t.rotation(), t.lossyScale());
}

void BoxCollider::readFields(FieldReader& r) {
    Collider::readFields(r);
    r.read("size", size);
}

physics::Shape SphereCollider::worldShape() const {
    const Transform& t = transform();
    return physics::worldSphere(center, radius, t.position(), t.rotation(), t.lossyScale());
}

void SphereCollider::readFields(FieldReader& r) {
    Collider::readFields(r);
    r.read("radius", radius);
}

void Rigidbody::addExplosionForce(float force, const Vec3& position, float radius) {
    // Spread over the next step, not one instant kick: a crash nudges the airplane, it does not fling it
    // off the field during the second it has left.
    state.addExplosionForce(force, position, radius, transform().position(), physics::ForceMode::Force);
}

void Rigidbody::readFields(FieldReader& r) {
    r.read("isKinematic", state.isKinematic);
    r.read("mass", state.mass);
    r.read("useGravity", state.useGravity);
    // Starts from the current velocity, so a read that leaves v untouched keeps it.
    Vec3 v = state.velocity;
    r.read("velocity", v);
    state.velocity = v;
}

void Rigidbody::onEnable() {
    engine().physics().add(*this);
}
void Rigidbody::onDisable() {
    engine().physics().remove(*this);
}

}  // namespace engine
