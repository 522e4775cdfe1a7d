#pragma once
// The collision world: a set of collider proxies on plain data, stepped once per physics step to
// find which trigger contacts began and which ended, and queried by ray casts.
//
// Contacts are tracked by the proxies' keys (the collider's ObjectId key), not by handles, so the
// caller may either keep proxies and update them in place through their handles (preferred: no
// work for unchanged colliders) or clear() and add every collider again each step.
//
// A pair is reported only when at least one side is a trigger, both sides are enabled and not both
// are static. Removing or disabling a proxy (a destroyed or deactivated collider) ends its
// contacts in the next step() (removeNow/disableNow end them at once instead): each ended pair appears exactly once in
// that step's `ended`, and a proxy removed and added back with the same key before the step keeps its contacts, so
// rebuilding the list each step reports nothing spurious. A collider deactivated and reactivated between two steps
// therefore reports neither an exit nor a new enter.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/physics/BroadPhase.h"
#include "engine/physics/Shapes.h"

namespace engine::physics {

struct Proxy {
    std::uint64_t key = 0;  // unique per collider; the collider's ObjectId::key()
    Shape shape{Sphere{}};
    bool isTrigger = false;
    bool enabled = true;
    // Scenery that never moves. Two static proxies never form a pair, which keeps overlapping
    // zones of a level's scenery (landing zone inside a no-landing zone) out of the narrow phase.
    bool isStatic = false;
};

// Names a proxy until it is removed (or the world is cleared); a stale handle is ignored.
struct ProxyHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a proxy
    [[nodiscard]] constexpr bool valid() const { return generation != 0; }
    constexpr bool operator==(const ProxyHandle&) const = default;
};

// An unordered pair of keys, stored with first < second.
struct ContactPair {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    [[nodiscard]] static constexpr ContactPair of(std::uint64_t a, std::uint64_t b) {
        return a < b ? ContactPair{a, b} : ContactPair{b, a};
    }
    [[nodiscard]] constexpr bool involves(std::uint64_t key) const { return first == key || second == key; }
    [[nodiscard]] constexpr std::uint64_t other(std::uint64_t key) const { return first == key ? second : first; }
    // clang-tidy 14 reads the defaulted comparison as a literal 0 compared with a pointer.
    constexpr auto operator<=>(const ContactPair&) const = default;  // NOLINT(modernize-use-nullptr)
};

// What changed in one step, each list sorted by (first, second).
struct ContactChanges {
    std::vector<ContactPair> began;
    std::vector<ContactPair> ended;
};

struct RaycastHit {
    std::uint64_t key = 0;
    float distance = 0;
    Vec3 point;
};

class CollisionWorld {
public:
    CollisionWorld() = default;
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    ProxyHandle add(const Proxy& proxy);
    // Its contacts end in the next step. Removing a stale handle does nothing.
    void remove(ProxyHandle handle);
    // For glue that must tell the other side at once, while the collider going away still exists:
    // removes (or disables) the proxy and ends its current contacts now. They are appended to
    // `ended` in sorted order and not reported by the next step; a proxy that comes back with the
    // same key before that step begins its contacts anew.
    void removeNow(ProxyHandle handle, std::vector<ContactPair>& ended);
    void disableNow(ProxyHandle handle, std::vector<ContactPair>& ended);
    // Removes every proxy (handles go stale) but keeps the contacts of the last step, so a list
    // rebuilt before the next step is compared with what was touching before.
    void clear();

    // The proxy for in-place updates, or nullptr for a stale handle. The pointer is valid until
    // the next add(); changes take effect at the next step() and at once for ray casts.
    [[nodiscard]] Proxy* find(ProxyHandle handle) {
        if (handle.index >= slots_.size()) return nullptr;
        Slot& slot = slots_[handle.index];
        return slot.used && slot.generation == handle.generation ? &slot.proxy : nullptr;
    }
    [[nodiscard]] const Proxy* find(ProxyHandle handle) const {
        return const_cast<CollisionWorld*>(this)->find(handle);
    }
    // Shorthands for find(); they do nothing for a stale handle.
    void setShape(ProxyHandle handle, const Shape& shape);
    void setEnabled(ProxyHandle handle, bool enabled);

    [[nodiscard]] std::size_t size() const { return liveCount_; }

    // Runs the broad and narrow phases and compares with the previous step. The returned lists
    // stay valid until the next step().
    const ContactChanges& step();

    // Pairs touching as of the last step, less those ended since by removeNow/disableNow; sorted.
    [[nodiscard]] std::span<const ContactPair> contacts() const { return previous_; }

    // The nearest enabled proxy that the ray enters within maxDistance; at equal distance the
    // smaller key wins so results never depend on insertion order. A ray starting inside a shape
    // hits it at distance 0. Triggers are hit unless hitTriggers is false.
    [[nodiscard]] std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                                    float maxDistance = kUnlimited, bool hitTriggers = true) const;

private:
    static constexpr std::uint32_t kNoBox = UINT32_MAX;
    // What the narrow phase reads of one proxy taking part in a step: a sphere in place, a box by its
    // index in boxes_ (kNoBox for a sphere), so that the common sphere against sphere stays in one small record.
    struct Active {
        Sphere sphere;
        std::uint32_t box;
        bool isTrigger;
    };
    struct Slot {
        Proxy proxy;
        std::uint32_t generation = 1;
        bool used = false;
        // The proxy's shape as the last step worked it out, and the shape it was worked out from: a
        // proxy whose shape has not changed since (static scenery) is not worked out again.
        bool prepared = false;
        bool isBox = false;
        Shape preparedFrom{Sphere{}};
        Sphere sphere{};
        OrientedBox box{};
        Aabb bounds{};
    };

    [[nodiscard]] bool narrow(const Active& a, const Active& b) const;
    void endContactsNow(std::uint64_t key, std::vector<ContactPair>& ended);
    // Sorts codes_ by their low `bits` bits (the others are zero).
    void sortCodes(int bits);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::size_t liveCount_ = 0;

    std::vector<Active> active_;
    std::vector<OrientedBox> boxes_;
    std::vector<Aabb> bounds_;
    std::vector<std::uint8_t> fixed_;  // static proxies, which the broad phase keeps apart
    SweepAndPrune broadPhase_;
    // This step's proxies by key, each one's rank among the distinct keys, and the found pairs as packed ranks.
    std::vector<std::uint32_t> byKey_;
    std::vector<std::uint64_t> keys_;        // this step's keys in proxy order
    std::vector<std::uint64_t> rankedKeys_;  // the keys the ranks below were worked out for
    std::vector<std::uint32_t> rankOf_;
    std::vector<std::uint64_t> keyOfRank_;
    std::vector<std::uint64_t> codes_;
    std::vector<std::uint64_t> codesScratch_;
    // The pairs found by this step as bits, a row of ranks for each first rank (from the word of the first rank's
    // own bit on: the second is the greater), and by row the words of it that have bits; all clear between steps.
    static constexpr std::size_t kRowRanks = 4096;
    std::vector<std::uint64_t> pairBits_;
    std::vector<std::uint64_t> rowWords_;
    std::size_t rowStride_ = 0;
    // By first rank: where its row begins in pairBits_, less the words the row leaves out (so that a pair's word
    // is at rowAt_[first] + second / 64); for the ranks rowStride_ was worked out for.
    std::vector<std::size_t> rowAt_;
    std::vector<ContactPair> current_;
    std::vector<ContactPair> previous_;
    ContactChanges changes_;
};

}  // namespace engine::physics
