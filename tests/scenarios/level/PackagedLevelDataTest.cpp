// The packaged level data: every definition parses and the ten make a difficulty curve; every scenery and
// every window template of the Main scene loads without an error line and has the parts play needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "engine/physics/Collider.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/flight/CheckBoxCollider.h"
#include "game/flight/CheckPosadka.h"
#include "game/flight/CheckTriggerFalse.h"
#include "game/flight/Parking.h"
#include "game/level/Board.h"
#include "game/level/Config.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/BaseWindow.h"

namespace {

// GoogleTest builds this fixture anew for each test, so no scenery, window or log setting inside
// the engine carries over. The component types are registered before anything is instantiated,
// because the templates name their components by type. `config` is built on `e.resources()`, so
// `e` has to stay declared above it: members are constructed in declaration order and destroyed in
// reverse.
class PackagedLevelData : public ::testing::Test {
protected:
    PackagedLevelData() {
        engine::log::setConsoleEnabled(false);
        registerGameComponents(e.components());
    }
    engine::Engine e{engine::EngineOptions{KESTREL_RESOURCE_DIR, ::testing::TempDir()}};
    Config config{e.resources(), [] { return 1; }};
};

// Keeps only the Error-level lines, in the order they were logged, so that a check can both ask
// whether there were some and print the first. Warnings do not count against a template here.
std::vector<std::string> errorsOf(engine::RecordingLogSink& sink) {
    std::vector<std::string> out;
    for (const auto& entry : sink.entries())
        if (entry.level == engine::LogLevel::Error) out.push_back(entry.line);
    return out;
}

TEST_F(PackagedLevelData, TenDefinitionsParseAndEachLevelIsHarderThanTheOneBefore) {
    // Empty for level 1, which therefore has nothing to be compared with and is held to the fixed
    // limits after the loop instead.
    std::optional<RootLevel> previous;
    for (int n = 1; n <= GameManager::kLastLevel; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        std::optional<RootLevel> level = config.loadLevel(n);
        ASSERT_TRUE(level);
        EXPECT_GT(level->count_complete, 0);
        EXPECT_GE(level->count_start, level->count_complete);
        EXPECT_GT(level->time_spawn, 0);
        for (int side : level->direction) EXPECT_TRUE(side >= 1 && side <= 4);
        if (previous) {
            // One of the four values has to move the hard way: more to complete, more at the
            // start, a shorter spawn time or more directions.
            const bool harder =
                level->count_complete > previous->count_complete || level->count_start > previous->count_start ||
                level->time_spawn < previous->time_spawn || level->direction.size() > previous->direction.size();
            // A gain elsewhere does not excuse a lower goal or slower spawning. Going from a goal
            // of 5 with spawn time 4 to a goal of 6 with spawn time 5 is harder by the goal but
            // also easier by the time, so it fails. A drop in `count_start` or in the number of
            // directions is not counted as easier.
            const bool easier =
                level->count_complete < previous->count_complete || level->time_spawn > previous->time_spawn;
            EXPECT_TRUE(harder && !easier);
        }
        previous = level;
    }
    // Dereferenced without a check because the loop's ASSERT has already ended the test if a level
    // did not parse.
    const RootLevel first = *config.loadLevel(1);
    EXPECT_LE(first.direction.size(), 2u);
    EXPECT_LE(first.count_start, 5);
    const RootLevel last = *config.loadLevel(GameManager::kLastLevel);
    EXPECT_GE(last.count_complete, 15);
    EXPECT_GE(last.count_start, 18);
    EXPECT_LE(last.time_spawn, 3);
    EXPECT_EQ(last.direction.size(), 4u);
    // A number past the last level must give an empty optional, not some other level's data.
    EXPECT_FALSE(config.loadLevel(11));
}

TEST_F(PackagedLevelData, EverySceneryHasARunwayNoLandingZonesObstaclesAndWatchedBorders) {
    // Zero lets level 1 pass the comparison with the level before; its own minimum of one obstacle
    // is checked separately.
    std::size_t previousObstacles = 0;
    for (int n = 1; n <= GameManager::kLastLevel; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        // Opened before the scenery is instantiated, so errors logged while loading land in it,
        // and opened once per level, so a line is reported under the level that caused it.
        engine::ScopedLogCapture capture;
        engine::GameObject* scenery = e.instantiate(Board::sceneryPath(n));
        ASSERT_NE(scenery, nullptr);
        // `front()` on an empty list would be undefined, but GoogleTest evaluates the streamed
        // message only when the check fails, and then there is at least one line.
        EXPECT_TRUE(errorsOf(capture.sink()).empty()) << errorsOf(capture.sink()).front();

        std::vector<Parking*> zones;
        scenery->getComponentsInChildren(zones, true);
        // Fatal, since the next lines index the first element.
        ASSERT_EQ(zones.size(), 1u);
        ASSERT_TRUE(zones[0]->_pointPosadka);
        EXPECT_NE(zones[0]->_pointPosadka->getComponent<CheckPosadka>(), nullptr);
        std::vector<CheckTriggerFalse*> refusals;
        scenery->getComponentsInChildren(refusals, true);
        EXPECT_GE(refusals.size(), 2u);

        std::vector<engine::Collider*> colliders;
        scenery->getComponentsInChildren(colliders, true);
        // Counts colliders, not objects: a tagged object with two colliders adds two.
        std::size_t obstacles = 0;
        for (engine::Collider* c : colliders) {
            if (!c->gameObject().compareTag("Obstacle")) continue;
            ++obstacles;
            EXPECT_FALSE(c->isTrigger) << c->gameObject().name();
            const engine::Vec3 p = c->transform().position();
            // Tests the collider's transform position, strictly inside 15 units in x and 26 in z
            // on either side of the origin. The collider's size is not taken into account.
            EXPECT_TRUE(std::abs(p.x) < 15.0f && std::abs(p.z) < 26.0f) << c->gameObject().name();
        }
        // Equal counts are allowed: 3, 3, 4 passes, while 3, 2 fails.
        EXPECT_GE(obstacles, previousObstacles) << "fewer obstacles than the level before";
        EXPECT_GE(obstacles, 1u);
        previousObstacles = obstacles;

        std::vector<CheckBoxCollider*> watchers;
        scenery->getComponentsInChildren(watchers, true);
        ASSERT_EQ(watchers.size(), 1u);
        CheckBoxCollider& w = *watchers[0];
        EXPECT_TRUE(w.topCollider && w.leftCollider && w.rightCollider && w.bottomCollider);
        e.destroyImmediate(scenery);
    }
    // After the loop this holds the last level's count, so the final level needs at least six.
    EXPECT_GT(previousObstacles, 5u);
}

TEST_F(PackagedLevelData, EveryWindowTemplateOfTheMainSceneLoadsAsItsWindow) {
    // The scene is read as plain JSON and not instantiated; only the list of templates its window
    // factory names is wanted.
    std::shared_ptr<const nlohmann::json> scene = e.resources().loadJson("scenes/Main");
    ASSERT_TRUE(scene);
    std::vector<std::string> templates;
    for (const auto& object : scene->at("objects"))
        if (object["name"] == "PopUpManager")
            for (const auto& c : object["components"])
                if (c["type"] == "FactoryPanel") templates = c["prefabs"].get<std::vector<std::string>>();
    // If the factory is not found in the scene, `templates` stays empty and each of these names
    // fails, so the loop below cannot pass merely by having nothing to load. Extra templates are
    // allowed, and they are loaded and checked below as well.
    for (const char* required : {"StartLevel", "AreaComplete", "LooseLevel", "NoMoreLevels", "WinLevel", "Loader",
                                 "PopUpText", "ExitWindow", "LevelNotLoaded"})
        EXPECT_NE(std::find(templates.begin(), templates.end(), std::string("prefabs/Panels/") + required),
                  templates.end())
            << required;
    for (const std::string& path : templates) {
        SCOPED_TRACE(path);
        engine::ScopedLogCapture capture;
        engine::GameObject* window = e.instantiate(path);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(errorsOf(capture.sink()).empty()) << errorsOf(capture.sink()).front();
        // The path is rebuilt from the object's name: a window named WinLevel must come from
        // prefabs/Panels/WinLevel.
        EXPECT_EQ("prefabs/Panels/" + window->name(), path) << "a template's object name is its window name";
        EXPECT_NE(window->getComponent<BaseWindow>(), nullptr);
        e.destroyImmediate(window);
    }
}

}  // namespace
