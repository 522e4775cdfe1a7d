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

void CollisionWorld::setShape(ProxyHandle handle, const Shape& shape) {
    if (Proxy* p = find(handle)) p->shape = shape;
}

void CollisionWorld::setEnabled(ProxyHandle handle, bool enabled) {
    if (Proxy* p = find(handle)) p->enabled = enabled;
}

bool CollisionWorld::narrow(const Active& a, const Active& b) const {
    if (a.box == kNoBox) return b.box == kNoBox ? overlaps(a.sphere, b.sphere) : overlaps(a.sphere, boxes_[b.box]);
    if (b.box == kNoBox) return overlaps(b.sphere, boxes_[a.box]);
    return overlaps(boxes_[a.box], boxes_[b.box]);
}

namespace {
// The same floats to the bit (-0 and NaN as they are), so that working a shape out again could give nothing else.
// Compared eight bytes at a time.
template <std::size_t Words>
bool sameBits(const void* a, const void* b) {
    std::array<std::uint64_t, Words> x;
    std::array<std::uint64_t, Words> y;
    std::memcpy(x.data(), a, sizeof x);
    std::memcpy(y.data(), b, sizeof y);
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < Words; ++i) differ |= x[i] ^ y[i];
    return differ == 0;
}

static_assert(sizeof(Sphere) == 4 * sizeof(float) && sizeof(Box) == 10 * sizeof(float),
              "shapes are compared as plain floats");

// Where rank r's row of pair bits begins when each row holds the words of `stride` from the one of r's own
// bit on: a pair's second rank is greater than its first, so the words before that would stay empty.
std::size_t pairRowStart(std::size_t r, std::size_t stride) {
    const std::size_t word = r >> 6;
    return r * stride - 32 * word * (word - (word > 0 ? 1 : 0)) - word * (r & 63);
}

inline bool sameBits(const Shape& a, const Shape& b) {
    if (a.index() != b.index()) return false;
    if (const Sphere* s = std::get_if<Sphere>(&a)) return sameBits<2>(s, &std::get<Sphere>(b));
    return sameBits<5>(&std::get<Box>(a), &std::get<Box>(b));
}

}  // namespace

const ContactChanges& CollisionWorld::step() {
    active_.clear();
    boxes_.clear();
    bounds_.clear();
    fixed_.clear();
    keys_.clear();
    for (Slot& slot : slots_) {
        if (!slot.used || !slot.proxy.enabled) continue;
        const Proxy& p = slot.proxy;
        if (!slot.prepared || !sameBits(p.shape, slot.preparedFrom)) {
            if (const Sphere* s = std::get_if<Sphere>(&p.shape)) {
                slot.isBox = false;
                slot.sphere = *s;
                slot.bounds = bounds(*s);
            } else {
                slot.isBox = true;
                slot.box = OrientedBox::from(std::get<Box>(p.shape));
                slot.bounds = bounds(slot.box);
            }
            slot.preparedFrom = p.shape;
            slot.prepared = true;
        }
        if (slot.isBox) {
            active_.push_back({Sphere{}, static_cast<std::uint32_t>(boxes_.size()), p.isTrigger});
            boxes_.push_back(slot.box);
        } else {
            active_.push_back({slot.sphere, kNoBox, p.isTrigger});
        }
        bounds_.push_back(slot.bounds);
        fixed_.push_back(p.isStatic ? 1 : 0);
        keys_.push_back(p.key);
    }

    // Pairs are gathered as the ranks of their keys among this step's keys (equal keys share a rank), both
    // packed in one integer: sorting those integers orders the pairs by (first, second) as the keys would.
    // The same keys in the same order as last step (the usual frame) have the same ranks.
    const std::size_t n = active_.size();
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
    // The found pairs are packed first. Up to kRowRanks ranks, each then sets the bit of its second rank in its
    // first rank's row: reading the rows in order gives the pairs sorted and without repeats. More ranks than
    // that (the rows would grow with the square) sort the packed pairs instead.
    const std::size_t ranks = keyOfRank_.size();
    const bool inRows = ranks <= kRowRanks;
    if (inRows && rowAt_.size() != ranks) {
        rowStride_ = (ranks + 63) / 64;
        rowAt_.resize(ranks);
        for (std::size_t r = 0; r < ranks; ++r) rowAt_[r] = pairRowStart(r, rowStride_) - (r >> 6);
        if (pairBits_.size() < pairRowStart(ranks, rowStride_)) pairBits_.resize(pairRowStart(ranks, rowStride_), 0);
        if (rowWords_.size() < ranks) rowWords_.resize(ranks, 0);
    }
    codes_.clear();
    auto found = [this, rankBits](std::uint32_t i, std::uint32_t j) {
        const Active& a = active_[i];
        const Active& b = active_[j];
        if (!(a.isTrigger || b.isTrigger)) return;
        const std::uint32_t ri = rankOf_[i];
        const std::uint32_t rj = rankOf_[j];
        // Two proxies sharing a key share a rank: the caller's keys are meant to be unique, and a key never
        // touches itself.
        if (ri == rj) return;
        if (!narrow(a, b)) return;
        const std::uint64_t lo = ri < rj ? ri : rj;
        const std::uint64_t hi = ri < rj ? rj : ri;
        codes_.push_back((lo << rankBits) | hi);
    };
    broadPhase_.forEachOverlap(found);
    const std::uint64_t lowRank = (std::uint64_t{1} << rankBits) - 1;
    if (inRows) {
        // Pairs come in the sweep's order, not the rows', and in a crowd the rows are far bigger than the
        // nearest cache: each pair's word is asked for some pairs ahead, so that the fetches overlap.
        auto wordOf = [this, rankBits, lowRank](std::uint64_t code) -> std::uint64_t& {
            return pairBits_[rowAt_[code >> rankBits] + ((code & lowRank) >> 6)];
        };
        constexpr std::size_t kAhead = 16;
        const std::size_t count = codes_.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (k + kAhead < count) __builtin_prefetch(&wordOf(codes_[k + kAhead]), 1);
            const std::uint64_t code = codes_[k];
            const std::uint64_t hi = code & lowRank;
            wordOf(code) |= std::uint64_t{1} << (hi & 63);
            rowWords_[code >> rankBits] |= std::uint64_t{1} << (hi >> 6);
        }
    }

    // The pairs by key and, in the same pass, what changed since the last step: both lists are sorted, and
    // from one step to the next nearly every pair is still there.
    changes_.began.clear();
    changes_.ended.clear();
    current_.clear();
    const ContactPair* before = previous_.data();
    const ContactPair* beforeEnd = before + previous_.size();
    auto next = [&](std::uint64_t lo, std::uint64_t hi) {
        const ContactPair pair{keyOfRank_[lo], keyOfRank_[hi]};
        current_.push_back(pair);
        while (before != beforeEnd && *before < pair) changes_.ended.push_back(*before++);
        if (before != beforeEnd && before->first == pair.first && before->second == pair.second) {
            ++before;
        } else {
            changes_.began.push_back(pair);
        }
    };
    if (inRows) {
        for (std::size_t lo = 0; lo < ranks; ++lo) {
            std::uint64_t words = rowWords_[lo];
            if (words == 0) continue;
            rowWords_[lo] = 0;
            const std::size_t row = rowAt_[lo];
            while (words != 0) {
                const auto w = static_cast<std::uint64_t>(__builtin_ctzll(words));
                words &= words - 1;
                std::uint64_t& at = pairBits_[row + w];
                std::uint64_t bits = at;
                at = 0;
                while (bits != 0) {
                    next(lo, w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(bits)));
                    bits &= bits - 1;
                }
            }
        }
    } else {
        sortCodes(2 * rankBits);
        std::uint64_t last = UINT64_MAX;
        for (std::uint64_t c : codes_) {
            if (c != last) next(c >> rankBits, c & lowRank);
            last = c;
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
        // A box unchanged since the last step has its axes worked out already (scenery, between two steps).
        const std::optional<float> t = slot.prepared && slot.isBox && sameBits(slot.proxy.shape, slot.preparedFrom)
                                           ? physics::raycast(origin, direction, slot.box, limit)
                                           : physics::raycast(origin, direction, slot.proxy.shape, limit);
        if (!t) continue;
        if (best && (*t > best->distance || (*t == best->distance && slot.proxy.key > best->key))) continue;
        best = RaycastHit{slot.proxy.key, *t, {}};
    }
    if (best) best->point = origin + direction / direction.magnitude() * best->distance;  // a hit means non-zero
    return best;
}

}  // namespace engine::physics
