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
    // Asks for the lines of the pair's colliders, which are about to be told of it.
    static void prefetchColliders(const physics::ContactPair& pair);
    void compactBodies();
    // Appends the positions in the world's contacts() of the pairs that involve `key`, in increasing order.
    void contactsOf(std::uint64_t key, std::vector<std::uint32_t>& out);

    physics::CollisionWorld world_;
    std::vector<Collider*> colliders_;  // in no particular order: one goes by swapping the last into its place
    std::vector<Rigidbody*> bodies_;    // in the order added; nullptr where one was removed
    std::size_t removedBodies_ = 0;
    // Pairs whose end was already told because one side went away before the step noticed, in the order
    // told; and the same marked by their position in the world's contacts(), which stay put until the
    // next step.
    std::vector<physics::ContactPair> endedEarly_;
    std::vector<char> endedEarlyAt_;
    std::vector<std::uint32_t> touching_;  // scratch of remove()
    // Scratch of step(), kept for their capacity: this step's ended and begun pairs as the hooks hear them, and
    // the early ends sorted.
    std::vector<physics::ContactPair> stepEnded_;
    std::vector<physics::ContactPair> stepBegan_;
    std::vector<physics::ContactPair> earlySorted_;
    // The contacts by collider, made on demand until the next step: keys are object ids, whose slot
    // index (the low half) is small and dense, so positions are filed by it.
    std::vector<std::uint32_t> contactStart_;  // by slot index: where its positions begin in contactAt_
    std::vector<std::uint32_t> contactAt_;     // positions in contacts(), increasing within a slot
    bool contactIndexValid_ = false;
};

}  // namespace engine
