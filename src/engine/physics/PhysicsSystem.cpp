#include "engine/physics/PhysicsSystem.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

// Colliders and bodies lie wherever their objects were made, so a walk over them waits on memory at each
// one. Their lines are asked for some steps ahead (the component's, then its object's with the transform,
// once the component's are in), so that the waits overlap.
constexpr std::size_t kFetchAhead = 8;

void prefetchLines(const void* at, std::size_t bytes) {
    const char* p = static_cast<const char*>(at);
    for (std::size_t i = 0; i < bytes; i += 64) __builtin_prefetch(p + i);
}

template <class T>
void prefetchAhead(const std::vector<T*>& list, std::size_t i, std::size_t componentBytes) {
    if (i + kFetchAhead < list.size() && list[i + kFetchAhead]) prefetchLines(list[i + kFetchAhead], componentBytes);
    if (i + kFetchAhead / 2 < list.size() && list[i + kFetchAhead / 2])
        prefetchLines(&list[i + kFetchAhead / 2]->gameObject().transform(), sizeof(Transform));
}
}  // namespace

void PhysicsSystem::add(Collider& c) {
    if (c.proxy_.valid()) return;
    c.physicsSlot_ = colliders_.size();
    colliders_.push_back(&c);
    c.proxy_ =
        world_.add(physics::Proxy{c.objectId().key(), c.cachedWorldShape(), c.isTrigger, true, c.cachedIsStatic()});
}

void PhysicsSystem::remove(Collider& c) {
    if (!c.proxy_.valid()) return;
    const std::uint64_t key = c.objectId().key();
    world_.remove(c.proxy_);
    c.proxy_ = {};
    Collider* last = colliders_.back();
    colliders_[c.physicsSlot_] = last;
    last->physicsSlot_ = c.physicsSlot_;
    colliders_.pop_back();
    // The survivors hear of the end now, while this collider still exists to be named.
    std::vector<std::uint32_t> touching;
    touching.swap(touching_);  // an exit hook may remove another collider and so come back here
    touching.clear();
    contactsOf(key, touching);
    endedEarlyAt_.resize(world_.contacts().size(), 0);
    std::erase_if(touching, [this](std::uint32_t at) { return endedEarlyAt_[at] != 0; });
    for (std::uint32_t at : touching) {
        const physics::ContactPair p = world_.contacts()[at];
        endedEarly_.push_back(p);
        endedEarlyAt_[at] = 1;
        if (Collider* other = colliderOf(p.other(key))) sendExit(*other, c);
    }
    touching.swap(touching_);
}

void PhysicsSystem::add(Rigidbody& b) {
    if (b.physicsSlot_ != kNoSlot) return;
    b.physicsSlot_ = bodies_.size();
    bodies_.push_back(&b);
}

void PhysicsSystem::remove(Rigidbody& b) {
    if (b.physicsSlot_ == kNoSlot) return;
    bodies_[b.physicsSlot_] = nullptr;
    b.physicsSlot_ = kNoSlot;
    ++removedBodies_;
}

void PhysicsSystem::contactsOf(std::uint64_t key, std::vector<std::uint32_t>& out) {
    const std::span<const physics::ContactPair> contacts = world_.contacts();
    auto slot = [](std::uint64_t k) { return static_cast<std::uint32_t>(k & 0xffffffffu); };
    if (!contactIndexValid_) {
        std::uint32_t slots = 0;
        for (const physics::ContactPair& p : contacts) slots = std::max({slots, slot(p.first) + 1, slot(p.second) + 1});
        contactStart_.assign(slots + 1, 0);
        for (const physics::ContactPair& p : contacts) {
            ++contactStart_[slot(p.first) + 1];
            ++contactStart_[slot(p.second) + 1];
        }
        for (std::size_t i = 1; i < contactStart_.size(); ++i) contactStart_[i] += contactStart_[i - 1];
        contactAt_.resize(2 * contacts.size());
        std::vector<std::uint32_t> next(contactStart_.begin(), contactStart_.end() - 1);
        for (std::uint32_t at = 0; at < contacts.size(); ++at) {
            contactAt_[next[slot(contacts[at].first)]++] = at;
            contactAt_[next[slot(contacts[at].second)]++] = at;
        }
        contactIndexValid_ = true;
    }
    const std::uint32_t s = slot(key);
    if (s + 1 >= contactStart_.size()) return;
    // A slot's earlier owners (other generations) may share it; only this key's pairs count, once each.
    const std::size_t first = out.size();
    for (std::uint32_t i = contactStart_[s]; i < contactStart_[s + 1]; ++i) {
        const std::uint32_t at = contactAt_[i];
        if (contacts[at].involves(key) && (out.size() == first || out.back() != at)) out.push_back(at);
    }
}

void PhysicsSystem::compactBodies() {
    if (removedBodies_ == 0) return;
    std::size_t w = 0;
    for (Rigidbody* b : bodies_) {
        if (!b) continue;
        b->physicsSlot_ = w;
        bodies_[w++] = b;
    }
    bodies_.resize(w);
    removedBodies_ = 0;
}

void PhysicsSystem::prefetchColliders(const physics::ContactPair& pair) {
    if (const Collider* a = colliderOf(pair.first)) prefetchLines(a, sizeof(Collider));
    if (const Collider* b = colliderOf(pair.second)) prefetchLines(b, sizeof(Collider));
}

Collider* PhysicsSystem::colliderOf(std::uint64_t key) {
    ObjectId id{static_cast<std::uint32_t>(key & 0xffffffffu), static_cast<std::uint32_t>(key >> 32)};
    // Only colliders are put into the world, and an id names one object for good: what lives under a
    // proxy's key is that collider.
    return static_cast<Collider*>(Object::lookup(id));
}

void PhysicsSystem::sendEnter(Collider& a, Collider& b) {
    GameObject& g = a.gameObject();
    const ObjectId other = b.objectId();
    // The other side is looked up again only after a hook has run: nothing else can destroy it meanwhile.
    bool recheck = true;
    for (std::size_t i = 0; i < g.components().size(); ++i) {
        Component* c = g.components()[i].get();
        if (recheck && !Object::isAlive(other)) return;
        recheck = false;
        if (c->keepsEmptyHook(Component::kEmptyTriggerEnter)) continue;
        if (c->isActiveAndEnabled() && !c->isDestroyRequested()) {
            c->onTriggerEnter(b);
            recheck = true;
        }
    }
}

void PhysicsSystem::sendExit(Collider& a, Collider& b) {
    GameObject& g = a.gameObject();
    const ObjectId other = b.objectId();
    bool recheck = true;
    for (std::size_t i = 0; i < g.components().size(); ++i) {
        Component* c = g.components()[i].get();
        if (recheck && !Object::isAlive(other)) return;
        recheck = false;
        if (c->keepsEmptyHook(Component::kEmptyTriggerExit)) continue;
        if (c->isActiveAndEnabled()) {
            c->onTriggerExit(b);
            recheck = true;
        }
    }
}

void PhysicsSystem::step(float dt) {
    compactBodies();
    // Bodies first: contacts are found where things are after this frame's motion.
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        prefetchAhead(bodies_, i, sizeof(Rigidbody));
        Rigidbody* b = bodies_[i];
        if (!b || b->state.isKinematic) continue;
        Transform& t = b->transform();
        t.setPosition(b->state.integrate(t.position(), dt));
    }
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        prefetchAhead(colliders_, i, std::max(sizeof(BoxCollider), sizeof(SphereCollider)));
        Collider* c = colliders_[i];
        if (physics::Proxy* p = world_.find(c->proxy_)) {
            p->shape = c->cachedWorldShape();
            p->isTrigger = c->isTrigger;
            p->isStatic = c->cachedIsStatic();
        }
    }
    const physics::ContactChanges& changes = world_.step();
    contactIndexValid_ = false;
    // Copies: trigger hooks may add or remove colliders, which must not disturb this step's lists. Taken out of
    // the members for the step, so that a step run from a hook would not share them.
    std::vector<physics::ContactPair> ended;
    std::vector<physics::ContactPair> began;
    std::vector<physics::ContactPair> earlySorted;
    ended.swap(stepEnded_);
    began.swap(stepBegan_);
    earlySorted.swap(earlySorted_);
    ended.assign(changes.ended.begin(), changes.ended.end());
    began.assign(changes.began.begin(), changes.began.end());
    std::vector<physics::ContactPair> early;
    early.swap(endedEarly_);
    // Marks of pairs told early, by their place in contacts(): remove() sizes them when it first needs them.
    endedEarlyAt_.clear();
    earlySorted.assign(early.begin(), early.end());
    std::sort(earlySorted.begin(), earlySorted.end());
    for (std::size_t k = 0; k < ended.size(); ++k) {
        if (k + kFetchAhead < ended.size()) prefetchColliders(ended[k + kFetchAhead]);
        const physics::ContactPair& p = ended[k];
        if (!earlySorted.empty() && std::binary_search(earlySorted.begin(), earlySorted.end(), p)) continue;
        Collider* a = colliderOf(p.first);
        Collider* b = colliderOf(p.second);
        if (a && b) {
            Ref<Collider> rb = b;
            sendExit(*a, *b);
            if (rb && Ref<Collider>(a)) sendExit(*b, *a);
        }
    }
    // A collider that went away and came back before this step, still touching: it left, so it enters again.
    // The early pairs are distinct, so only the step's own (sorted) list needs a look.
    const std::size_t stepBegan = began.size();
    for (const physics::ContactPair& p : early) {
        auto contacts = world_.contacts();
        if (std::binary_search(contacts.begin(), contacts.end(), p) &&
            !std::binary_search(began.begin(), began.begin() + static_cast<std::ptrdiff_t>(stepBegan), p))
            began.push_back(p);
    }
    for (std::size_t k = 0; k < began.size(); ++k) {
        if (k + kFetchAhead < began.size()) prefetchColliders(began[k + kFetchAhead]);
        const physics::ContactPair& p = began[k];
        Collider* a = colliderOf(p.first);
        Collider* b = colliderOf(p.second);
        if (!a || !b) continue;
        Ref<Collider> ra = a, rb = b;
        sendEnter(*a, *b);
        if (ra && rb) sendEnter(*b, *a);
    }
    // Back for the next step, unless a hook's own step put lists there meanwhile.
    if (stepEnded_.capacity() < ended.capacity()) ended.swap(stepEnded_);
    if (stepBegan_.capacity() < began.capacity()) began.swap(stepBegan_);
    if (earlySorted_.capacity() < earlySorted.capacity()) earlySorted.swap(earlySorted_);
    // The early list's storage too, if nothing was told early during the hooks.
    if (endedEarly_.empty() && endedEarly_.capacity() < early.capacity()) {
        early.clear();
        early.swap(endedEarly_);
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
