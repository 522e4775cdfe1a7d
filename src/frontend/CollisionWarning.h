#pragma once
// The collision warning: which airplanes will come within touching distance of another in the next
// seconds if both hold their present course and speed. It changes no rule of play; it only tells the
// renderer where to draw a halo. Velocities are estimated from the positions of consecutive frames, so it
// works for any way the game moves its airplanes.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace frontend {

class CollisionWarning {
public:
    struct Plane {
        engine::ObjectId id;
        engine::Vec3 position;
        float radius = 0.5f;
    };

    static constexpr float kHorizonSeconds = 2.0f;

    // One frame: the airplanes now and the game time since the last call. A frame without game time
    // (paused) keeps the last velocities, so the halo stays while the game waits.
    void update(const std::vector<Plane>& planes, float deltaSeconds);

    [[nodiscard]] bool isWarned(engine::ObjectId id) const { return warned_.count(key(id)) != 0; }
    [[nodiscard]] std::size_t warnedCount() const { return warned_.size(); }
    // The estimated velocity of an airplane seen in the last update (zero when first seen).
    [[nodiscard]] engine::Vec3 velocityOf(engine::ObjectId id) const;

    // Whether two discs moving in the horizontal plane come within `reach` of each other in [0, horizon].
    [[nodiscard]] static bool willTouch(engine::Vec3 p1, engine::Vec3 v1, engine::Vec3 p2, engine::Vec3 v2, float reach,
                                        float horizon = kHorizonSeconds);

private:
    struct Track {
        engine::Vec3 position;
        engine::Vec3 velocity;
    };
    static std::uint64_t key(engine::ObjectId id) { return id.key(); }

    std::unordered_map<std::uint64_t, Track> tracks_;
    std::unordered_set<std::uint64_t> warned_;
};

}  // namespace frontend
