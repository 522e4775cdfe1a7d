#include "engine/physics/CollisionWorld.h"

#include <algorithm>
#include <iterator>

namespace engine::physics {

ProxyHandle CollisionWorld::add(const Proxy& proxy) {
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.proxy = proxy;
    slot.used = true;
    ++liveCount_;
    return {index, slot.generation};
}

void CollisionWorld::remove(ProxyHandle handle) {
    if (find(handle) == nullptr) return;
    Slot& slot = slots_[handle.index];
    slot.used = false;
    // Skip 0 on wrap-around: it is the "no proxy" generation.
    slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
    freeSlots_.push_back(handle.index);
    --liveCount_;
}

void CollisionWorld::endContactsNow(std::uint64_t key, std::vector<ContactPair>& ended) {
    auto touching = [key](const ContactPair& p) { return p.involves(key); };
    std::copy_if(previous_.begin(), previous_.end(), std::back_inserter(ended), touching);
    std::erase_if(previous_, touching);
    bySecondValid_ = false;
}

void CollisionWorld::contactsOf(std::uint64_t key, std::vector<ContactPair>& out) const {
    if (!bySecondValid_) {
        bySecond_.assign(previous_.begin(), previous_.end());
        std::sort(bySecond_.begin(), bySecond_.end(), [](const ContactPair& x, const ContactPair& y) {
            return x.second < y.second || (x.second == y.second && x.first < y.first);
        });
        bySecondValid_ = true;
    }
    // (x, key) has x < key, so all of those come before every (key, y) in contacts(), ordered by x.
    auto lowSecond = std::partition_point(bySecond_.begin(), bySecond_.end(),
                                          [key](const ContactPair& p) { return p.second < key; });
    for (auto it = lowSecond; it != bySecond_.end() && it->second == key; ++it) out.push_back(*it);
    auto lowFirst =
        std::partition_point(previous_.begin(), previous_.end(), [key](const ContactPair& p) { return p.first < key; });
    for (auto it = lowFirst; it != previous_.end() && it->first == key; ++it) out.push_back(*it);
}

void CollisionWorld::removeNow(ProxyHandle handle, std::vector<ContactPair>& ended) {
    const Proxy* p = find(handle);
    if (p == nullptr) return;
    const std::uint64_t key = p->key;
    remove(handle);
    endContactsNow(key, ended);
}

void CollisionWorld::disableNow(ProxyHandle handle, std::vector<ContactPair>& ended) {
    Proxy* p = find(handle);
    if (p == nullptr || !p->enabled) return;
    p->enabled = false;
    endContactsNow(p->key, ended);
}

void CollisionWorld::clear() {
    freeSlots_.clear();
    for (std::uint32_t i = static_cast<std::uint32_t>(slots_.size()); i-- > 0;) {
        Slot& slot = slots_[i];
        if (slot.used) slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
        slot.used = false;
        freeSlots_.push_back(i);  // reversed, so refilling takes slots from the front
    }
    liveCount_ = 0;
}

Proxy* CollisionWorld::find(ProxyHandle handle) {
    if (handle.index >= slots_.size()) return nullptr;
    Slot& slot = slots_[handle.index];
    return slot.used && slot.generation == handle.generation ? &slot.proxy : nullptr;
}

const Proxy* CollisionWorld::find(ProxyHandle handle) const {
    return const_cast<CollisionWorld*>(this)->find(handle);
}

void CollisionWorld::setShape(ProxyHandle handle, const Shape& shape) {
    if (Proxy* p = find(handle)) p->shape = shape;
}

void CollisionWorld::setEnabled(ProxyHandle handle, bool enabled) {
    if (Proxy* p = find(handle)) p->enabled = enabled;
}

bool CollisionWorld::narrow(const Active& a, const Active& b) const {
    if (!a.isBox && !b.isBox) return overlaps(a.sphere, b.sphere);
    if (a.isBox && b.isBox) return overlaps(a.box, b.box);
    return a.isBox ? overlaps(b.sphere, a.box) : overlaps(a.sphere, b.box);
}

const ContactChanges& CollisionWorld::step() {
    active_.clear();
    bounds_.clear();
    for (const Slot& slot : slots_) {
        if (!slot.used || !slot.proxy.enabled) continue;
        const Proxy& p = slot.proxy;
        Active a{p.key, p.isTrigger, p.isStatic, false, {}, {}};
        if (const Sphere* s = std::get_if<Sphere>(&p.shape)) {
            a.sphere = *s;
            bounds_.push_back(bounds(a.sphere));
        } else {
            a.isBox = true;
            a.box = OrientedBox::from(std::get<Box>(p.shape));
            bounds_.push_back(bounds(a.box));
        }
        active_.push_back(a);
    }

    broadPhase_.build(bounds_);
    current_.clear();
    broadPhase_.forEachOverlap([this](std::uint32_t i, std::uint32_t j) {
        const Active& a = active_[i];
        const Active& b = active_[j];
        if (!a.isTrigger && !b.isTrigger) return;
        if (a.isStatic && b.isStatic) return;
        if (a.key == b.key) return;
        if (narrow(a, b)) current_.push_back(ContactPair::of(a.key, b.key));
    });
    std::sort(current_.begin(), current_.end(), [](const ContactPair& x, const ContactPair& y) {
        return x.first < y.first || (x.first == y.first && x.second < y.second);
    });
    // Two proxies sharing a key would report the same pair twice; the caller's keys are meant to
    // be unique, but one report per pair is the promise.
    current_.erase(std::unique(current_.begin(), current_.end()), current_.end());

    changes_.began.clear();
    changes_.ended.clear();
    std::set_difference(current_.begin(), current_.end(), previous_.begin(), previous_.end(),
                        std::back_inserter(changes_.began));
    std::set_difference(previous_.begin(), previous_.end(), current_.begin(), current_.end(),
                        std::back_inserter(changes_.ended));
    std::swap(current_, previous_);
    bySecondValid_ = false;
    return changes_;
}

std::optional<RaycastHit> CollisionWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                  bool hitTriggers) const {
    std::optional<RaycastHit> best;
    for (const Slot& slot : slots_) {
        if (!slot.used || !slot.proxy.enabled) continue;
        if (slot.proxy.isTrigger && !hitTriggers) continue;
        const float limit = best ? best->distance : maxDistance;
        std::optional<float> t = physics::raycast(origin, direction, slot.proxy.shape, limit);
        if (!t) continue;
        if (best && (*t > best->distance || (*t == best->distance && slot.proxy.key > best->key))) continue;
        best = RaycastHit{slot.proxy.key, *t, {}};
    }
    if (best) best->point = origin + direction / direction.magnitude() * best->distance;  // a hit means non-zero
    return best;
}

}  // namespace engine::physics
