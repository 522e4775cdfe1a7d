#pragma once
// The engine's physics, run once per frame after the start hooks and before update(): non-kinematic
// bodies move by their velocity, then contacts are found at the new positions and reported to the
// colliders' objects (see Collider.h for who hears what).

#include <cstdint>
#include <optional>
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
    void sendEnter(Collider& a, Collider& b);
    void sendExit(Collider& a, Collider& b);
    static Collider* colliderOf(std::uint64_t key);

    physics::CollisionWorld world_;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    // Pairs whose end was already told because one side went away before the step noticed.
    std::vector<physics::ContactPair> endedEarly_;
};

}  // namespace engine
