#pragma once
// A player who plays like a person: it notices an airplane only a reaction time after the airplane has
// come on the screen, its finger moves at a person's speed (from where it last touched the screen to the
// airplane, and then along the way it draws), it draws one way at a time, and its hand is not steady:
// the ways it draws wander a little to either side (seeded, so a run can be played again).
//
// What it draws is chosen as the autopilot chooses (TrafficPlanner): the airplane closest to trouble
// first, on a way clear of obstacles, no-landing zones and the other airplanes, planned when the finger
// reaches the airplane.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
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

class HumanPlayer : public PathPlayer {
public:
    // Game seconds from an airplane's coming on the screen to the player's first reaction to it.
    static constexpr double kReactionSeconds = 0.6;
    // The finger's top speed in pixels per second on a screen 540 pixels wide (scaled with the width).
    static constexpr float kFingerSpeed = 800.0f;
    static constexpr float kReferenceWidth = 540.0f;
    // How far a drawn way wanders to either side of the planned one, at most (world units), and the
    // length of way over which it changes its mind.
    static constexpr float kWobble = 0.3f;
    static constexpr float kWobbleStretch = 3.0f;

    HumanPlayer(engine::Engine& engine, Pointer& pointer, std::uint32_t seed);

    void beforeFrame(double now) override;
    void reset() override;

    // Where the finger is on the screen, touching it or not.
    [[nodiscard]] engine::Vec2 finger() const { return finger_; }
    // The top speed in pixels per second on this screen.
    [[nodiscard]] float fingerSpeed() const;
    [[nodiscard]] int pathsDrawn() const { return pathsDrawn_; }
    // Told a line for every way planned.
    void setTrace(std::function<void(const std::string&)> trace) { traffic_.trace = std::move(trace); }

private:
    void noticeAirplanes(double now);
    // Moves the finger toward `to` by at most `budget` pixels (less what it used); true when it is there.
    bool moveFinger(engine::Vec2 to, float& budget);
    void goForAnAirplane(double now, float budget);
    void continueDrawing(float budget);
    void finishDrawing();
    // The way as the hand draws it: points every half unit, moved to the side by a seeded wander.
    [[nodiscard]] std::vector<engine::Vec3> wobbled(const std::vector<engine::Vec3>& way);

    engine::Engine& engine_;
    Pointer& pointer_;
    TrafficPlanner traffic_;
    std::mt19937 hand_;
    // When each airplane was first seen on the screen, by its root object's id key.
    std::map<std::uint64_t, double> seenAt_;
    std::optional<double> lastFrame_;
    engine::Vec2 finger_{};
    // Where the pointer was left: when it is found elsewhere, a window was tapped and the finger is there.
    engine::Vec2 pointerLeftAt_{};
    // The airplane the finger is on its way to.
    engine::Ref<engine::GameObject> target_;
    // The drawing in progress.
    engine::Ref<engine::GameObject> drawingFor_;
    std::vector<engine::Vec3> way_;
    std::size_t nextPoint_ = 0;
    float drawingHeight_ = 0.0f;
    std::optional<TrafficPlanner::Record> pending_;
    int pathsDrawn_ = 0;
};

}  // namespace sim
