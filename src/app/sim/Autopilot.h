#pragma once
// The simulator's player: for each airplane in the air it plans a way into the landing zone that keeps
// clear of obstacles, no-landing zones and the other airplanes (FieldPlanner), and draws it as a finger
// would: a press on the airplane, then one step of more than the drawing spacing per frame, then a
// release over the landing zone. One airplane at a time, the one closest to trouble first.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/sim/FieldPlanner.h"
#include "app/sim/Pointer.h"
#include "engine/core/Object.h"

class Airplane;

namespace engine {
class Engine;
}

namespace sim {

class Autopilot {
public:
    static constexpr float kFingerStep = 2.2f;

    Autopilot(engine::Engine& engine, Pointer& pointer, std::uint32_t seed);

    // Feeds the pointer for this frame; call before each engine tick. `now` is game time in seconds.
    void beforeFrame(double now);
    // Forgets every plan and lifts the finger (a level ended or restarted).
    void reset();
    [[nodiscard]] bool drawing() const { return !steps_.empty() || pointer_.held(); }
    [[nodiscard]] int pathsDrawn() const { return pathsDrawn_; }
    // Told a line for every way planned and drawn.
    std::function<void(const std::string&)> trace;

    // Where each airplane in the air is expected to go, as the planner sees the others.
    [[nodiscard]] std::vector<Trajectory> predict(const Airplane* except) const;

private:
    struct Record {
        Trajectory tail;            // after the drawn points: into the zone and on to the landing point
        double expectedAcceptance;  // game time by which it should have been accepted
        double lastDrawn;
    };

    [[nodiscard]] Trajectory predictOne(const Airplane& plane) const;
    [[nodiscard]] bool needsPath(const Airplane& plane, double now) const;
    [[nodiscard]] float timeToTrouble(const Airplane& plane, const FieldPlanner& planner,
                                      const std::vector<Trajectory>& others) const;
    bool startDrawing(Airplane& plane, double now);
    // The planner for the field as it is now at this height, rebuilt only when the scenery moved.
    const FieldPlanner& plannerFor(float height);
    void continueDrawing(double now);

    engine::Engine& engine_;
    Pointer& pointer_;
    std::mt19937 random_;
    std::map<std::uint64_t, Record> records_;  // by the root object's id key
    std::map<std::uint64_t, double> retryAt_;
    // The drawing in progress.
    engine::Ref<engine::GameObject> drawingFor_;
    std::vector<engine::Vec3> steps_;
    std::size_t nextStep_ = 0;
    float drawingHeight_ = 0.0f;
    std::optional<Record> pending_;
    int pathsDrawn_ = 0;
    std::optional<FieldPlanner> planner_;
    std::vector<float> plannerSignature_;
    float plannerHeight_ = 0.0f;
};

}  // namespace sim
