#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"

namespace engine {

// ---- components ------------------------------------------------------------------------------

bool Collider::isStatic() const { return gameObject().getComponentInParent<Rigidbody>() == nullptr; }

void Collider::readFields(FieldReader& r) {
    r.read("center", center);
    r.read("isTrigger", isTrigger);
}

void Collider::engineOnActiveChanged(bool active) {
    if (active) engine().physics().add(*this);
    else engine().physics().remove(*this);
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
    Vec3 v = state.velocity;
    r.read("velocity", v);
    state.velocity = v;
}

void Rigidbody::onEnable() { engine().physics().add(*this); }
void Rigidbody::onDisable() { engine().physics().remove(*this); }

// ---- the system ------------------------------------------------------------------------------

void PhysicsSystem::add(Collider& c) {
    if (c.proxy_.valid()) return;
    colliders_.push_back(&c);
    c.proxy_ = world_.add(physics::Proxy{c.objectId().key(), c.worldShape(), c.isTrigger, true, c.isStatic()});
}

void PhysicsSystem::remove(Collider& c) {
    if (!c.proxy_.valid()) return;
    const std::uint64_t key = c.objectId().key();
    world_.remove(c.proxy_);
    c.proxy_ = {};
    std::erase(colliders_, &c);
    // The survivors hear of the end now, while this collider still exists to be named.
    std::vector<physics::ContactPair> touching;
    for (const physics::ContactPair& p : world_.contacts())
        if (p.involves(key) && std::find(endedEarly_.begin(), endedEarly_.end(), p) == endedEarly_.end())
            touching.push_back(p);
    for (const physics::ContactPair& p : touching) {
        endedEarly_.push_back(p);
        if (Collider* other = colliderOf(p.other(key))) sendExit(*other, c);
    }
}

void PhysicsSystem::add(Rigidbody& b) {
    if (std::find(bodies_.begin(), bodies_.end(), &b) == bodies_.end()) bodies_.push_back(&b);
}

void PhysicsSystem::remove(Rigidbody& b) { std::erase(bodies_, &b); }

Collider* PhysicsSystem::colliderOf(std::uint64_t key) {
    ObjectId id{static_cast<std::uint32_t>(key & 0xffffffffu), static_cast<std::uint32_t>(key >> 32)};
    return dynamic_cast<Collider*>(Object::lookup(id));
}

void PhysicsSystem::sendEnter(Collider& a, Collider& b) {
    GameObject& g = a.gameObject();
    Ref<Collider> other = &b;
    for (std::size_t i = 0; i < g.components().size(); ++i) {
        Component* c = g.components()[i].get();
        if (!other) return;
        if (c->isActiveAndEnabled() && !c->isDestroyRequested()) c->onTriggerEnter(b);
    }
}

void PhysicsSystem::sendExit(Collider& a, Collider& b) {
    GameObject& g = a.gameObject();
    Ref<Collider> other = &b;
    for (std::size_t i = 0; i < g.components().size(); ++i) {
        Component* c = g.components()[i].get();
        if (!other) return;
        if (c->isActiveAndEnabled()) c->onTriggerExit(b);
    }
}

void PhysicsSystem::step(float dt) {
    // Bodies first: contacts are found where things are after this frame's motion.
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody* b = bodies_[i];
        if (b->state.isKinematic) continue;
        Transform& t = b->transform();
        t.setPosition(b->state.integrate(t.position(), dt));
    }
    for (Collider* c : colliders_) {
        if (physics::Proxy* p = world_.find(c->proxy_)) {
            p->shape = c->worldShape();
            p->isTrigger = c->isTrigger;
            p->isStatic = c->isStatic();
        }
    }
    const physics::ContactChanges& changes = world_.step();
    // Copies: trigger hooks may add or remove colliders, which must not disturb this step's lists.
    std::vector<physics::ContactPair> ended = changes.ended;
    std::vector<physics::ContactPair> began = changes.began;
    std::vector<physics::ContactPair> early;
    early.swap(endedEarly_);
    for (const physics::ContactPair& p : ended) {
        if (std::find(early.begin(), early.end(), p) != early.end()) continue;
        Collider* a = colliderOf(p.first);
        Collider* b = colliderOf(p.second);
        if (a && b) {
            Ref<Collider> rb = b;
            sendExit(*a, *b);
            if (rb && Ref<Collider>(a)) sendExit(*b, *a);
        }
    }
    // A collider that went away and came back before this step, still touching: it left, so it enters again.
    for (const physics::ContactPair& p : early) {
        auto contacts = world_.contacts();
        if (std::binary_search(contacts.begin(), contacts.end(), p) &&
            std::find(began.begin(), began.end(), p) == began.end())
            began.push_back(p);
    }
    for (const physics::ContactPair& p : began) {
        Collider* a = colliderOf(p.first);
        Collider* b = colliderOf(p.second);
        if (!a || !b) continue;
        Ref<Collider> ra = a, rb = b;
        sendEnter(*a, *b);
        if (ra && rb) sendEnter(*b, *a);
    }
}

std::optional<RaycastHit> PhysicsSystem::raycast(const Ray& ray, float maxDistance, bool hitTriggers) const {
    auto hit = world_.raycast(ray.origin, ray.direction, maxDistance, hitTriggers);
    if (!hit) return std::nullopt;
    Collider* c = colliderOf(hit->key);
    if (!c) return std::nullopt;
    return RaycastHit{c, hit->point, hit->distance};
}

}  // namespace engine
