#pragma once
// The test field ("TestField": a runway with its landing zone, a no-landing zone, one obstacle and the
// borders) loaded with the flight components only, airplanes spawned on it by hand, and the landings and
// crashes counted from the bus.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/flight/FlightComponents.h"
#include "game/flight/ILevelLossCounter.h"
#include "game/flight/PathMover.h"

namespace testfield {

// The field's border watcher reports to a level flow controller; this one only counts.
class CountingBoard : public engine::Component, public ILevelLossCounter {
public:
    int lost = 0;
    void addDeath() override { ++lost; }
    void Levelfail() override {}
};

class TestFieldRun {
public:
    TestFieldRun() : engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, ::testing::TempDir()}) {
        engine::log::setConsoleEnabled(false);
        registerFlightComponents(engine.components());
        engine.components().add<CountingBoard>("Board");
        loaded = engine.loadSceneNow("TestField");
        EventDispatcher& bus = GameManager::Instance()._GlobalEventDispatcher;
        bus.addEventListener(GameEvents::HERO_DIE, EventDispatcher::EventDelegate::fromCallable(
                                                       &landings, [this](GameEvent&) { ++landings; }));
        bus.addEventListener(GameEvents::PLANE_CRASH,
                             EventDispatcher::EventDelegate::fromCallable(&crashes, [this](GameEvent&) { ++crashes; }));
    }
    ~TestFieldRun() { engine::log::setConsoleEnabled(true); }

    engine::GameObject& spawn(const engine::Vec3& from, const engine::Vec3& to) {
        engine::GameObject* plane = engine.instantiate("prefabs/Airplanes/Airplane1", engine.find("Airplanes"));
        EXPECT_NE(plane, nullptr);
        plane->transform().setPosition(from);
        plane->getComponent<PathMover>()->fly(to);
        return *plane;
    }

    engine::Engine engine;
    bool loaded = false;
    int landings = 0;
    int crashes = 0;
};

}  // namespace testfield
