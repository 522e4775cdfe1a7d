// A level that cannot be built, in the game's Main scene: instead of an empty field that never ends, the
// player sees "LevelNotLoaded", and its button leads past that level (the profile moves on and is saved).

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "game/core/GameManager.h"
#include "game/level/FactoryBlock.h"
#include "scenarios/level/MainSceneHarness.h"
#include "support/ResourceMirror.h"

using mainscene::MainScene;

namespace {

// A missing object or one without a UiText yields a sentence naming the path, so a failed
// comparison says what was absent instead of crashing on a null pointer.
std::string textOf(const MainScene& s, const std::string& path) {
    engine::GameObject* g = s.engine.find("Canvas/" + path);
    const engine::UiText* text = g ? g->getComponent<engine::UiText>() : nullptr;
    return text ? text->text : "(no text at " + path + ")";
}

// Error lines of the level flow controller.
int boardErrors(const engine::RecordingLogSink& sink, const std::string& fragment) {
    // Each "Board: " error is counted, also one that lacks the fragment: that one fails softly
    // here and still raises the count. A caller expecting 1 therefore rules out a second,
    // unrelated error as well.
    int n = 0;
    for (const auto& entry : sink.entries())
        if (entry.level == engine::LogLevel::Error && entry.line.starts_with("Board: ")) {
            ++n;
            EXPECT_NE(entry.line.find(fragment), std::string::npos) << entry.line;
        }
    return n;
}

// An airplane whose Airplane names no PathMover: it could never fly.
constexpr const char* kAirplaneWithoutMover =
    R"({"object": {"name": "Stray", "children": [{"name": "Body", "components": [{"type": "Airplane"}]}]}})";

struct BrokenFile {
    const char* name;
    const char* file;                 // resource file of level 3, relative to the resource root
    std::optional<std::string> text;  // none: the file is missing
    const char* problem;              // part of the controller's error line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenFile. Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenFile& c, std::ostream* os) {
    *os << c.name;
}

class BrokenLevelFile : public ::testing::TestWithParam<BrokenFile> {};

}  // namespace

TEST_P(BrokenLevelFile, MainOpensTheNotLoadedWindowAndItsButtonLeadsToTheNextLevel) {
    const BrokenFile c = GetParam();
    // The capture has to open before the scene is built: the window is already current when the
    // constructor returns, so the controller's line has been written by then.
    engine::ScopedLogCapture log;
    // The callback runs after the hub has started and before Main loads, so the load itself meets
    // level 3, the level whose file is replaced.
    MainScene s([](MainScene& m) { m.profile().level = 3; },
                testsupport::mirrorResources(KESTREL_RESOURCE_DIR, {{c.file, c.text}}));
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.currentWindow(), "LevelNotLoaded");
    EXPECT_EQ(s.window("StartLevel"), nullptr) << "a start window whose play can never start";
    EXPECT_EQ(boardErrors(log.sink(), "level 3 cannot be played: " + std::string(c.problem)), 1);
    // 0.6 s is 36 frames of 1/60 s, the same wait the harness uses for a window's fade-out.
    s.run(0.6);
    EXPECT_EQ(textOf(s, "LevelNotLoaded/Panel/Text"), "Level 3 could not be loaded.");
    EXPECT_EQ(textOf(s, "LevelNotLoaded/Panel/Next/Label"), "Go on");
    EXPECT_EQ(s.board().levelStatus, LevelStatus::LOAD);
    EXPECT_TRUE(s.board().airplanes.empty());
    // Showing the window must not move or save the profile; only the button does that.
    EXPECT_TRUE(s.database->saves.empty());

    s.click("LevelNotLoaded/Panel/Next");
    s.run(0.6);
    EXPECT_EQ(s.window("LevelNotLoaded"), nullptr);
    EXPECT_EQ(s.profile().level, 4);
    // Fatal on purpose, since front() on an empty vector is undefined.
    ASSERT_EQ(s.database->saves.size(), 1u) << "the way past the level is saved";
    // RecordingDatabase copies the level at the moment of saving, so a 4 here proves that the
    // profile moved on first and was saved second. The reverse order would record 3.
    EXPECT_EQ(s.database->saves.front().level, 4);
    EXPECT_EQ(s.eventCount("LevelWin"), 0) << "a level that was never played is not won";
    EXPECT_EQ(s.currentWindow(), "StartLevel");
    EXPECT_EQ(textOf(s, "StartLevel/Panel/Stage"), "Level #4");
    // Level 4 has its packaged files, so this shows that the broken level leaves the scene able to
    // play the next one.
    s.playToFirstSpawn();
    s.run(1.1);
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PLAY);
}

// Every path names level 3, which ties the cases to the profile level, window text and saved 4 in
// the test. The first definition is well-formed JSON and still has to be refused, with the same
// message as an unreadable or absent one. Case names become part of the test names, so they must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenLevelFile,
    ::testing::Values(BrokenFile{"DefinitionImpossible", "config/Levels/Level3.json",
                                 std::string(R"({"count_start": 4, "count_complete": 6, "time_spawn": 5})"),
                                 "its definition config/Levels/Level3"},
                      BrokenFile{"DefinitionNotJson", "config/Levels/Level3.json", std::string(R"({"count_start": 4,)"),
                                 "its definition config/Levels/Level3"},
                      BrokenFile{"DefinitionMissing", "config/Levels/Level3.json", std::nullopt,
                                 "its definition config/Levels/Level3"},
                      BrokenFile{"SceneryMissing", "prefabs/Levels/Level3_new.json", std::nullopt,
                                 "there is no scenery prefabs/Levels/Level3_new"},
                      BrokenFile{"SceneryNotJson", "prefabs/Levels/Level3_new.json", std::string(R"({"object": )"),
                                 "the scenery prefabs/Levels/Level3_new cannot be built"}),
    [](const ::testing::TestParamInfo<BrokenFile>& param) { return std::string(param.param.name); });

// The empty optional removes the last level's scenery. Stepping past it stores a level that has no
// field, here 10 + 1 = 11, and the literal 11 must change along with kLastLevel.
TEST(LevelNotLoadedScenario, PastTheLastLevelTheButtonLeadsToNoMoreLevels) {
    MainScene s([](MainScene& m) { m.profile().level = GameManager::kLastLevel; },
                testsupport::mirrorResources(
                    KESTREL_RESOURCE_DIR,
                    {{"prefabs/Levels/Level" + std::to_string(GameManager::kLastLevel) + "_new.json", {}}}));
    ASSERT_EQ(s.currentWindow(), "LevelNotLoaded");
    s.run(0.6);
    s.click("LevelNotLoaded/Panel/Next");
    s.run(0.6);
    EXPECT_EQ(s.profile().level, 11);
    ASSERT_EQ(s.database->saves.size(), 1u);
    EXPECT_EQ(s.database->saves.front().level, 11);
    EXPECT_EQ(s.currentWindow(), "NoMoreLevels");
}

namespace {

struct BrokenAirplane {
    const char* name;
    std::vector<std::string> blocks;  // what the airplane factory makes once play has started
    bool afterFirst;                  // the first airplane comes, a later one cannot
    const char* problem;
};

void PrintTo(const BrokenAirplane& c, std::ostream* os) {
    *os << c.name;
}

class BrokenAirplaneTest : public ::testing::TestWithParam<BrokenAirplane> {};

}  // namespace

// The level loads properly here and fails only when an airplane is needed, either at the first
// spawn or at a later one; both routes must end in the same state.
TEST_P(BrokenAirplaneTest, AnAirplaneThatCannotComeEndsTheLevelInTheNotLoadedWindow) {
    const BrokenAirplane c = GetParam();
    // With no callback the profile keeps its starting level, which the expected message gives as
    // 1. The stray airplane is added in every case, but only NoPathMover names it.
    MainScene s({}, testsupport::mirrorResources(KESTREL_RESOURCE_DIR,
                                                 {{"prefabs/Airplanes/Stray.json", kAirplaneWithoutMover}}));
    FactoryBlock& factory = *s.board().factoryBlock;
    const std::vector<std::string> shipped = factory.blocks;
    engine::ScopedLogCapture log;
    if (c.afterFirst) {
        s.playToFirstSpawn();
        s.run(1.1);
        ASSERT_EQ(s.board().levelStatus, LevelStatus::PLAY);
        // The swap waits until one airplane is out. With 1.1 s gone since that spawn, a further
        // full time_spawn has to reach the next one, which then fails.
        factory.blocks = c.blocks;
        s.run(s.board().currentLevel->time_spawn);
    } else {
        // The list is swapped before the click because the first airplane is made as the start
        // window closes. playToFirstSpawn would not do here, as it asserts that an airplane came.
        factory.blocks = c.blocks;
        s.click("StartLevel/Panel/Play");
        s.run(0.6);
    }
    EXPECT_EQ(s.currentWindow(), "LevelNotLoaded");
    EXPECT_EQ(boardErrors(log.sink(), "level 1 cannot be played: " + std::string(c.problem)), 1);
    EXPECT_EQ(s.liveAirplanes(), 0u) << "nothing is left flying on a field that cannot end";
    // The list may keep entries whose airplane is gone, as in the case where one had already come.
    // So its size is compared with itself after 30 s, not with zero.
    const std::size_t spawned = s.board().airplanes.size();
    s.run(30.0);
    EXPECT_EQ(s.board().airplanes.size(), spawned) << "the wave has stopped";
    EXPECT_EQ(s.board().levelStatus, LevelStatus::LOAD);

    // The working list goes back before the click, so that level 2 has airplanes it can make;
    // playToFirstSpawn then asserts that one comes.
    factory.blocks = shipped;
    s.click("LevelNotLoaded/Panel/Next");
    s.run(0.6);
    EXPECT_EQ(s.profile().level, 2);
    EXPECT_EQ(s.currentWindow(), "StartLevel");
    s.playToFirstSpawn();
}

INSTANTIATE_TEST_SUITE_P(
    Airplanes, BrokenAirplaneTest,
    ::testing::Values(
        BrokenAirplane{
            "StoredObjectMissing", {"prefabs/Airplanes/Nowhere"}, false, "the airplane factory gave no airplane"},
        BrokenAirplane{"NoPathMover",
                       {"prefabs/Airplanes/Stray"},
                       false,
                       "the airplane 'Stray' has no Airplane with its PathMover"},
        BrokenAirplane{
            "MissingLaterInTheWave", {"prefabs/Airplanes/Nowhere"}, true, "the airplane factory gave no airplane"}),
    [](const ::testing::TestParamInfo<BrokenAirplane>& param) { return std::string(param.param.name); });
