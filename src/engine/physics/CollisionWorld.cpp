#include "engine/physics/CollisionWorld.h"

#include <algorithm>
#include <array>
#include <cstring>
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
    slot.prepared = false;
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

namespace {
// The same shape to the bit, so that working it out again could give nothing else.
// The floats are compared by their bits on purpose (no padding in Vec3 or Quat; -0 and NaN as they are).
// NOLINTBEGIN(bugprone-suspicious-memory-comparison)
bool sameBits(const Shape& a, const Shape& b) {
    if (a.index() != b.index()) return false;
    if (const Sphere* s = std::get_if<Sphere>(&a)) {
        const Sphere& t = std::get<Sphere>(b);
        return std::memcmp(&s->center, &t.center, sizeof(Vec3)) == 0 &&
               std::memcmp(&s->radius, &t.radius, sizeof(float)) == 0;
    }
    const Box& x = std::get<Box>(a);
    const Box& y = std::get<Box>(b);
    return std::memcmp(&x.center, &y.center, sizeof(Vec3)) == 0 &&
           std::memcmp(&x.halfExtents, &y.halfExtents, sizeof(Vec3)) == 0 &&
           std::memcmp(&x.rotation, &y.rotation, sizeof(Quat)) == 0;
}
// NOLINTEND(bugprone-suspicious-memory-comparison)
}  // namespace

const ContactChanges& CollisionWorld::step() {
    active_.clear();
    bounds_.clear();
    fixed_.clear();
    for (Slot& slot : slots_) {
        if (!slot.used || !slot.proxy.enabled) continue;
        const Proxy& p = slot.proxy;
        if (!slot.prepared || !sameBits(p.shape, slot.preparedFrom)) {
            Active a{p.key, p.isTrigger, p.isStatic, false, {}, {}};
            if (const Sphere* s = std::get_if<Sphere>(&p.shape)) {
                a.sphere = *s;
                slot.bounds = bounds(a.sphere);
            } else {
                a.isBox = true;
                a.box = OrientedBox::from(std::get<Box>(p.shape));
                slot.bounds = bounds(a.box);
            }
            slot.active = a;
            slot.preparedFrom = p.shape;
            slot.prepared = true;
        }
        slot.active.key = p.key;
        slot.active.isTrigger = p.isTrigger;
        slot.active.isStatic = p.isStatic;
        active_.push_back(slot.active);
        bounds_.push_back(slot.bounds);
        fixed_.push_back(p.isStatic ? 1 : 0);
    }

    // Pairs are gathered as the ranks of their keys among this step's keys (equal keys share a rank), both
    // packed in one integer: sorting those integers orders the pairs by (first, second) as the keys would.
    // The same keys in the same order as last step (the usual frame) have the same ranks.
    const std::size_t n = active_.size();
    keys_.resize(n);
    for (std::size_t i = 0; i < n; ++i) keys_[i] = active_[i].key;
    if (keys_ != rankedKeys_) {
        byKey_.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) byKey_[i] = i;
        std::sort(byKey_.begin(), byKey_.end(),
                  [this](std::uint32_t x, std::uint32_t y) { return keys_[x] < keys_[y]; });
        rankOf_.resize(n);
        keyOfRank_.clear();
        for (std::uint32_t i : byKey_) {
            if (keyOfRank_.empty() || keyOfRank_.back() != keys_[i]) keyOfRank_.push_back(keys_[i]);
            rankOf_[i] = static_cast<std::uint32_t>(keyOfRank_.size() - 1);
        }
        rankedKeys_ = keys_;
    }
    int rankBits = 1;
    while ((std::uint64_t{1} << rankBits) < keyOfRank_.size()) ++rankBits;

    broadPhase_.build(bounds_, fixed_);
    codes_.clear();
    broadPhase_.forEachOverlap([this, rankBits](std::uint32_t i, std::uint32_t j) {
        const Active& a = active_[i];
        const Active& b = active_[j];
        if (!a.isTrigger && !b.isTrigger) return;
        if (a.key == b.key) return;
        if (!narrow(a, b)) return;
        const std::uint64_t ra = rankOf_[i];
        const std::uint64_t rb = rankOf_[j];
        codes_.push_back(ra < rb ? (ra << rankBits) | rb : (rb << rankBits) | ra);
    });
    sortCodes(2 * rankBits);
    // Two proxies sharing a key would report the same pair twice; the caller's keys are meant to
    // be unique, but one report per pair is the promise.
    codes_.erase(std::unique(codes_.begin(), codes_.end()), codes_.end());
    // The pairs by key and, in the same pass, what changed since the last step: both lists are sorted, and
    // from one step to the next nearly every pair is still there.
    changes_.began.clear();
    changes_.ended.clear();
    current_.resize(codes_.size());
    const std::uint64_t low = (std::uint64_t{1} << rankBits) - 1;
    const ContactPair* before = previous_.data();
    const ContactPair* beforeEnd = before + previous_.size();
    for (std::size_t i = 0; i < codes_.size(); ++i) {
        const ContactPair pair{keyOfRank_[codes_[i] >> rankBits], keyOfRank_[codes_[i] & low]};
        current_[i] = pair;
        while (before != beforeEnd && *before < pair) changes_.ended.push_back(*before++);
        if (before != beforeEnd && before->first == pair.first && before->second == pair.second) {
            ++before;
        } else {
            changes_.began.push_back(pair);
        }
    }
    changes_.ended.insert(changes_.ended.end(), before, beforeEnd);
    std::swap(current_, previous_);
    return changes_;
}

void CollisionWorld::sortCodes(int bits) {
    // Least significant digit first, 11 bits a pass: a few linear passes where a comparison sort of tens of
    // thousands of pairs would take many times longer.
    constexpr int kDigit = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kDigit;
    if (codes_.size() < 64) {
        std::sort(codes_.begin(), codes_.end());
        return;
    }
    codesScratch_.resize(codes_.size());
    std::array<std::uint32_t, kBuckets> count{};
    for (int shift = 0; shift < bits; shift += kDigit) {
        std::fill(count.begin(), count.end(), 0u);
        for (std::uint64_t c : codes_) ++count[(c >> shift) & (kBuckets - 1)];
        std::uint32_t at = 0;
        for (std::uint32_t& k : count) {
            const std::uint32_t here = k;
            k = at;
            at += here;
        }
        for (std::uint64_t c : codes_) codesScratch_[count[(c >> shift) & (kBuckets - 1)]++] = c;
        codes_.swap(codesScratch_);
    }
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
