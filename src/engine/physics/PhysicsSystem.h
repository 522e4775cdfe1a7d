#pragma once
// The engine's physics, run once per frame after the start hooks and before update(): non-kinematic
// bodies move by their velocity, then contacts are found at the new positions and reported to the
// colliders' objects (see Collider.h for who hears what).

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/math/Math.h"
#include "engine/math/Ray.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionWorld.h"

namespace engine {

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    float distance = 0;
};

// The engine's physics: owns the collision world, moves bodies, reports contacts, answers ray casts.
class PhysicsSystem {
public:
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);

    void step(float dt);

    [[nodiscard]] std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = physics::kUnlimited,
                                                    bool hitTriggers = true) const;
    [[nodiscard]] const physics::CollisionWorld& world() const { return world_; }

private:
    struct PairHash {
        std::size_t operator()(const physics::ContactPair& p) const noexcept {
            return std::hash<std::uint64_t>{}(p.first * 0x9e3779b97f4a7c15ull ^ p.second);
        }
    };

    void sendEnter(Collider& a, Collider& b);
    void sendExit(Collider& a, Collider& b);
    static Collider* colliderOf(std::uint64_t key);
    void compactBodies();

    physics::CollisionWorld world_;
    std::vector<Collider*> colliders_;  // in no particular order: one goes by swapping the last into its place
    std::vector<Rigidbody*> bodies_;    // in the order added; nullptr where one was removed
    std::size_t removedBodies_ = 0;
    // Pairs whose end was already told because one side went away before the step noticed, in the order
    // told, and the same as a set.
    std::vector<physics::ContactPair> endedEarly_;
    std::unordered_set<physics::ContactPair, PairHash> endedEarlySet_;
    std::vector<physics::ContactPair> touching_;  // scratch of remove()
};

}  // namespace engine
