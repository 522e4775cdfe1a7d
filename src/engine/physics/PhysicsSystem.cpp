#include "engine/physics/PhysicsSystem.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/scene/GameObject.h"

namespace engine {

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
    // Only colliders are put into the world, and an id names one object for good: what lives under a
    // proxy's key is that collider.
    return static_cast<Collider*>(Object::lookup(id));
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
