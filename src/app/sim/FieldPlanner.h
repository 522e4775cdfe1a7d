#pragma once
// The autopilot's picture of the field and its path planner. Pure geometry over world shapes, so it
// can be tested on a scene without driving any input.
//
// An airplane flies exactly along the points it is given (only its facing lags), at a fixed speed, so a
// planned path is also a timetable: the airplane is at arc length s after s / speed seconds. The
// planner uses that to keep clear of the other airplanes in space and time, not only in space.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/Shapes.h"

namespace engine {
class Engine;
}

namespace sim {

// std::hypot(dx, dz), the same to the bit, without the call into the C library where that library is
// glibc: its hypotf is the square root of the sum of the squares worked out in double (the squares of
// floats are exact there) and rounded to float. Elsewhere, and for infinite or NaN sides, the library's.
[[nodiscard]] inline float flatHypot(float dx, float dz) {
#if defined(__GLIBC__)
    if (std::isfinite(dx) && std::isfinite(dz))
        return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dz) * dz));
#endif
    return std::hypot(dx, dz);
}

// Where an airplane is expected to be from now on: along `points` at `speed`, then holding at the last
// point for ever, or gone (landed, left the field).
struct Trajectory {
    std::vector<engine::Vec3> points;
    float speed = 4.0f;
    bool holdsAtEnd = false;

    [[nodiscard]] std::optional<engine::Vec3> at(float seconds) const;
    // The same, with the flat lengths of the segments between the points (segmentLengths()) worked out
    // once for many moments.
    [[nodiscard]] std::optional<engine::Vec3> at(float seconds, const std::vector<float>& segments) const;
    [[nodiscard]] std::vector<float> segmentLengths() const;
    [[nodiscard]] float length() const;
};

struct LandingZone {
    engine::physics::Box box;
    engine::Vec3 landingPoint;
};

// What the planner must keep clear of, read from the scene: obstacles (tag "Obstacle") and the field's
// borders, the no-landing zones, and the landing zones with their landing points.
struct FieldModel {
    std::vector<engine::physics::Shape> obstacles;
    std::vector<engine::physics::Shape> borders;
    std::vector<engine::physics::Shape> noLanding;
    std::vector<LandingZone> landingZones;

    [[nodiscard]] static FieldModel fromScene(const engine::Engine& engine);
    // The numbers that place every shape: equal signatures, same field (the scenery did not change).
    [[nodiscard]] std::vector<float> signature() const;
};

struct PlannerSettings {
    // The airplane's collision radius; the sphere of its body.
    float airplaneRadius = 0.5f;
    // Clearance kept beyond the radius: from obstacles, from borders, from no-landing zones.
    float obstacleMargin = 0.9f;
    float borderMargin = 0.35f;
    float noLandingMargin = 0.5f;
    // Centre distance to keep from other airplanes at the same moment.
    float separation = 2.6f;
    float speed = 4.0f;
    // Length of the straight approach before the landing zone, so the facing is aligned when the
    // drawn path ends and the airplane flies straight on into the zone.
    float approachLength = 5.0f;
    float cell = 0.5f;
    float minX = -15.0f, maxX = 15.0f, minZ = -26.0f, maxZ = 26.0f;
};

struct Plan {
    // The points to draw, from the airplane to a point inside the landing zone (the pointer's way).
    std::vector<engine::Vec3> drawn;
    // The expected flight: the drawn way up to the zone, then on to the landing point, where it ends.
    Trajectory flight;
    // No other airplane comes within the separation distance, and no obstacle is touched.
    bool clear = false;
    // The smallest centre distance to any other airplane along the flight (large when none).
    float closestApproach = 1e9f;
    float cost = 0.0f;
};

class FieldPlanner {
public:
    FieldPlanner(FieldModel field, float height, PlannerSettings settings = {});
    // The same, for a field that may differ from the one `earlier` (if any) was built for only in its
    // landing zones: what earlier worked out about the rest of the scenery is reused when that is the same.
    FieldPlanner(FieldModel field, float height, PlannerSettings settings, const FieldPlanner* earlier);

    // The best path from `start` into a landing zone that avoids `others`; none when the field has no
    // landing zone or no approach is reachable at all.
    [[nodiscard]] std::optional<Plan> plan(const engine::Vec3& start, const std::vector<Trajectory>& others) const;

    // Whether a sphere of the airplane's radius (plus `margin`) at `p` touches an obstacle or border.
    [[nodiscard]] bool hitsObstacle(const engine::Vec3& p, float margin) const;
    [[nodiscard]] bool inNoLanding(const engine::Vec3& p, float margin) const;
    [[nodiscard]] bool overLandingZone(const engine::Vec3& p, float margin) const;
    // Whether a planner for `field` at `height` would find the obstacles, borders and no-landing zones this
    // one finds (hitsObstacle() and inNoLanding() answer alike): the field may differ in its landing zones.
    [[nodiscard]] bool sameSceneryAs(const FieldModel& field, float height) const;
    // The closest centre distance between `flight` and any of `others` over the flight's duration.
    [[nodiscard]] float closestApproach(const Trajectory& flight, const std::vector<Trajectory>& others) const;
    [[nodiscard]] const FieldModel& field() const { return field_; }
    [[nodiscard]] const PlannerSettings& settings() const { return settings_; }

private:
    struct Approach {
        engine::Vec3 before;  // start of the straight approach
        engine::Vec3 entry;   // where the airplane's sphere meets the zone
        engine::Vec3 edge;    // the last drawn point: just short of the zone, so the finger still draws it
        engine::Vec3 inside;  // the pointer's last point, over the zone
        engine::Vec3 landingPoint;
    };
    struct Traffic;
    struct SearchBuffers;
    enum Cell : unsigned char { Free = 0, NoLanding = 1, Blocked = 2 };
    // A shape ready for many sphere tests: boxes with their axes worked out, and bounds to skip by.
    struct Solid {
        bool isBox = false;
        engine::physics::OrientedBox box{};
        engine::physics::Sphere sphere{};
        engine::physics::Aabb bounds{};
    };
    // Shapes sorted into square buckets over the field, each bucket listing, in order, those a sphere of
    // up to kReach centred in it can reach; a sphere centred outside the buckets, or larger, tries them all.
    struct Solids {
        static constexpr float kReach = 2.0f;
        static constexpr float kBucket = 1.0f;
        std::vector<Solid> all;
        float minX = 0.0f, minZ = 0.0f;
        int columns = 0, rows = 0;
        std::vector<std::uint32_t> firsts;  // by bucket, where its members start; the end last
        std::vector<std::uint32_t> members;
    };
    [[nodiscard]] Solids solids(const std::vector<engine::physics::Shape>& shapes) const;
    [[nodiscard]] static bool touches(const engine::Vec3& p, float radius, const Solids& solids);
    // Whether no shape of any kind is listed in the bucket under `p` (it is then clear of all of them for
    // every test of up to kReach); false outside the buckets.
    [[nodiscard]] bool nothingNear(const engine::Vec3& p) const;

    void buildGrid(const FieldPlanner* earlier);
    // The numbers of everything but the landing zones the grid is worked out from, by their bits.
    [[nodiscard]] static std::vector<std::uint32_t> sceneryBits(const FieldModel& field, float height,
                                                                const PlannerSettings& settings);
    [[nodiscard]] std::vector<Approach> approaches() const;
    [[nodiscard]] bool segmentClear(const engine::Vec3& a, const engine::Vec3& b, bool allowNoLanding) const;
    [[nodiscard]] std::optional<std::vector<engine::Vec3>> search(const engine::Vec3& start, const engine::Vec3& goal,
                                                                  const Traffic& traffic, SearchBuffers& buffers,
                                                                  float& cost) const;
    [[nodiscard]] static float closestApproach(const Trajectory& flight, Traffic& traffic);
    // By node: whether a traffic look-up there could find another airplane of `traffic` at all.
    void markTrafficNear(const Traffic& traffic, std::vector<unsigned char>& marks) const;
    // The way with corners cut where a straight line is clear. `testedClear` gets, by segment of the result,
    // whether that segment was found clear on the way (and so is clear of everything a way must avoid).
    [[nodiscard]] std::vector<engine::Vec3> smooth(const std::vector<engine::Vec3>& way,
                                                   std::vector<unsigned char>& testedClear) const;
    [[nodiscard]] engine::Vec3 flat(float x, float z) const { return {x, height_, z}; }

    FieldModel field_;
    float height_;
    PlannerSettings settings_;
    Solids obstacles_, borders_, noLanding_, zoneColumns_;
    std::vector<unsigned char> anyNear_;  // by bucket: whether any of the four lists a shape in it
    int nx_ = 0, nz_ = 0;
    std::vector<unsigned char> grid_;
    // By cell, what the scenery but the landing zones makes of it: kHitsObstacle, kInNoLanding.
    std::vector<unsigned char> scenery_;
    std::vector<std::uint32_t> sceneryBits_;
    std::vector<Approach> approaches_;  // every way into a landing zone, in the order found
};

// Points along `way` for a finger to pass frame by frame: every corner, and in between steps of at least
// `minStep` (so each one is far enough from the last to become a drawn point) and at most 2 * minStep.
[[nodiscard]] std::vector<engine::Vec3> fingerSteps(const std::vector<engine::Vec3>& way, float minStep);

}  // namespace sim
