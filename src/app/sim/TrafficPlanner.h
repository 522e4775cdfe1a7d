#pragma once
// What the simulator's players know of the traffic in the air, and how they choose a way: where each
// airplane is expected to go (along the way drawn for it, or straight on), which airplanes need a way
// drawn and which of them is closest to trouble, and the way to draw for one of them (FieldPlanner),
// clear of obstacles, no-landing zones and the other airplanes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/sim/FieldPlanner.h"

class Airplane;

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace sim {

class TrafficPlanner {
public:
    // What is known of an airplane once its way has been drawn.
    struct Record {
        Trajectory tail;            // after the drawn points: into the zone and on to the landing point
        double expectedAcceptance;  // game time by which it should have been accepted
        double lastDrawn;
    };
    // A way to draw for one airplane.
    struct Way {
        // From the airplane to a point over the landing zone, at the airplane's height.
        std::vector<engine::Vec3> points;
        float height = 0.0f;
        // To keep (drawn()) once the way has been drawn.
        Record record;
    };

    TrafficPlanner(engine::Engine& engine, std::uint32_t seed) : engine_(engine), random_(seed) {}

    // Forgets every way drawn and every airplane waited on (a level ended or restarted).
    void reset();
    // Forgets the airplanes that are gone.
    void forgetTheGone();
    // The airplanes that need a way now, the one that reaches a border, an obstacle or another airplane
    // soonest first.
    [[nodiscard]] std::vector<Airplane*> byUrgency(double now);
    // The way to draw for `plane` from where it is now; none when there is no way, or when it is better
    // to wait for a clear one (the airplane is then left alone for a moment).
    [[nodiscard]] std::optional<Way> wayFor(Airplane& plane, double now);
    // The way was drawn for the airplane of `root`.
    void drawn(const engine::GameObject& root, const Record& record);

    // Where each airplane in the air is expected to go, as the planner sees the others.
    [[nodiscard]] std::vector<Trajectory> predict(const Airplane* except) const;
    // Told a line for every way planned.
    std::function<void(const std::string&)> trace;

private:
    [[nodiscard]] Trajectory predictOne(const Airplane& plane) const;
    [[nodiscard]] bool needsPath(const Airplane& plane, double now) const;
    [[nodiscard]] float timeToTrouble(const Airplane& plane, const FieldPlanner& planner,
                                      const std::vector<Trajectory>& others) const;
    // The planner for the field as it is now at this height, built only when the scenery moved or the
    // height is new; the second for the field as read from the scene just now.
    const FieldPlanner& plannerFor(float height);
    const FieldPlanner& plannerFor(FieldModel model, float height);
    // A planner that sees the obstacles and borders of the field as it is now at this height, whatever its
    // landing zones: the one picked last when it does, so that a landing zone's pulse builds none.
    const FieldPlanner& sceneryPlannerFor(float height);
    // Every number of `model` and the height, by their bits: equal for fields a planner sees alike.
    [[nodiscard]] static std::vector<std::uint32_t> wholeField(const FieldModel& model, float height);

    engine::Engine& engine_;
    std::mt19937 random_;
    std::map<std::uint64_t, Record> records_;  // by the root object's id key
    std::map<std::uint64_t, double> retryAt_;
    struct KeptPlanner {
        std::vector<std::uint32_t> whole;
        std::vector<float> signature;
        float height;
        FieldPlanner planner;
    };
    static constexpr std::size_t kPlannersKept = 8;
    std::vector<std::unique_ptr<KeptPlanner>> planners_;  // oldest first
    KeptPlanner* current_ = nullptr;                      // the one built or picked last
};

}  // namespace sim
