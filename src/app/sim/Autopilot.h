#pragma once
// The simulator's player: for each airplane in the air it plans a way into the landing zone that keeps
// clear of obstacles, no-landing zones and the other airplanes (TrafficPlanner), and draws it as a finger
// would: a press on the airplane, then one step of more than the drawing spacing per frame, then a
// release over the landing zone. One airplane at a time, the one closest to trouble first.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/PathPlayer.h"
#include "app/sim/Pointer.h"
#include "app/sim/TrafficPlanner.h"
#include "engine/core/Object.h"

class Airplane;

namespace engine {
class Engine;
}

namespace sim {

class Autopilot : public PathPlayer {
public:
    static constexpr float kFingerStep = 2.2f;

    Autopilot(engine::Engine& engine, Pointer& pointer, std::uint32_t seed);

    void beforeFrame(double now) override;
    void reset() override;
    [[nodiscard]] bool drawing() const { return !steps_.empty() || pointer_.held(); }
    [[nodiscard]] int pathsDrawn() const { return pathsDrawn_; }
    // Told a line for every way planned and drawn.
    void setTrace(std::function<void(const std::string&)> trace) { traffic_.trace = std::move(trace); }

private:
    bool startDrawing(Airplane& plane, double now);
    void continueDrawing();

    Pointer& pointer_;
    TrafficPlanner traffic_;
    // The drawing in progress.
    engine::Ref<engine::GameObject> drawingFor_;
    std::vector<engine::Vec3> steps_;
    std::size_t nextStep_ = 0;
    float drawingHeight_ = 0.0f;
    std::optional<TrafficPlanner::Record> pending_;
    int pathsDrawn_ = 0;
};

}  // namespace sim
