#pragma once
// The test field with its airplanes, driven frame by frame on the virtual clock with the pointer fed
// as a player would: world points are turned into screen points through the main camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/GameSetup.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/flight/Airplane.h"
#include "game/flight/ILevelLossCounter.h"
#include "game/flight/PathInput.h"
#include "game/flight/PathMover.h"

namespace flighttest {

// Stands in for the level flow controller, which the field's border watcher reports to.
class StandInBoard : public engine::Component, public ILevelLossCounter {
public:
    int countDeath = 0;
    int levelfailCalls = 0;
    void addDeath() override { ++countDeath; }
    void Levelfail() override { ++levelfailCalls; }
};

class FlightField {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    FlightField() : engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, ::testing::TempDir()}) {
        registerGameComponents(engine.components(), "flight");
        engine.components().add<StandInBoard>("Board");
        loaded = engine.loadSceneNow("TestField");
        EventDispatcher& bus = GameManager::Instance()._GlobalEventDispatcher;
        bus.addEventListener(GameEvents::HERO_DIE,
                             EventDispatcher::EventDelegate::fromCallable(&heroDie, [this](GameEvent&) { ++heroDie; }));
        bus.addEventListener(GameEvents::PLANE_CRASH, EventDispatcher::EventDelegate::fromCallable(
                                                          &planeCrash, [this](GameEvent&) { ++planeCrash; }));
    }

    // A copy of a stored airplane placed at `from` and sent flying to `to`, as the spawner does.
    engine::GameObject& spawn(const engine::Vec3& from, const engine::Vec3& to,
                              const std::string& prefab = "prefabs/Airplanes/Airplane1") {
        engine::GameObject* plane = engine.instantiate(prefab, engine.find("Airplanes"));
        EXPECT_NE(plane, nullptr) << prefab;
        plane->transform().setPosition(from);
        plane->getComponent<PathMover>()->fly(to);
        return *plane;
    }

    [[nodiscard]] engine::Vec2 screenOf(const engine::Vec3& world) const {
        engine::Vec3 s = engine::Camera::main()->worldToScreenPoint(world, engine.screenWidth(), engine.screenHeight());
        return {s.x, s.y};
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.tick(kFrame);
    }
    void press(const engine::Vec3& world) {
        engine.input().pointerDown(screenOf(world));
        frames(1);
    }
    void moveTo(const engine::Vec3& world) {
        engine.input().pointerMove(screenOf(world));
        frames(1);
    }
    void release(const engine::Vec3& world) {
        engine.input().pointerUp(screenOf(world));
        frames(1);
    }
    // Slides the held pointer from `from` to `to` in `steps` frames.
    void slide(const engine::Vec3& from, const engine::Vec3& to, int steps) {
        for (int i = 1; i <= steps; ++i)
            moveTo(engine::lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    }

    [[nodiscard]] PathInput& input() const { return *engine.find("Input")->getComponent<PathInput>(); }
    [[nodiscard]] StandInBoard& board() const { return *engine.find("Board")->getComponent<StandInBoard>(); }
    [[nodiscard]] static PathMover& mover(engine::GameObject& plane) { return *plane.getComponent<PathMover>(); }
    [[nodiscard]] static Airplane& airplane(engine::GameObject& plane) {
        return *plane.getComponentInChildren<Airplane>();
    }
    [[nodiscard]] static engine::PathLine& line(engine::GameObject& plane) {
        return *mover(plane).fastLineRenderer.get();
    }

    engine::Engine engine;
    bool loaded = false;
    int heroDie = 0;
    int planeCrash = 0;
};

}  // namespace flighttest
