/*
 * Checks how JSON scenes and stored objects become live objects, and what a faulty file leads to.
 * The first fixture reads ready-made test data and follows the shared hook log that probes write
 * to; the nesting tests write their own files to a temporary directory. A bad field or component
 * is logged and the rest still loads, while a missing, unparsable or too deeply nested file is
 * refused as a whole. Log captures are opened before the load whose messages they are to see.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "support/Probe.h"

using namespace engine;
using testsupport::hookLog;
using testsupport::Probe;

namespace {
class StoredObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        hookLog().clear();
        // The type has to be registered under the name the files use before anything is loaded;
        // otherwise its components would be reported as unknown.
        engine.components().add<Probe>("Probe");
        // The macro must expand to a string literal, because it is joined to the next literal at
        // compile time.
        engine.setResourceRoot(KESTREL_TESTDATA_DIR "/engine/resources");
    }
    Engine engine;
};
}  // namespace

TEST_F(StoredObjectTest, SceneLoadResolvesReferencesAndRunsHooksInTreeOrder) {
    ASSERT_TRUE(engine.loadSceneNow("Small"));
    // Awake and enable run back to back for one object before the next is reached; waking
    // everything first and enabling it afterwards would give another list.
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"keeper.awake", "keeper.enable", "child.awake", "child.enable"}))
        << "an inactive object's components are not awoken";
    GameObject* child = engine.find("World/Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->tag(), "Player");
    EXPECT_NEAR(child->transform().position().x, 1, 1e-5f);
    EXPECT_NEAR(child->transform().forward().x, 1, 1e-5f);
    Probe* keeper = engine.find("Keeper")->getComponent<Probe>();
    // The keeper is awoken before the child it points to, yet its reference must end up on that
    // child.
    EXPECT_EQ(keeper->other.get(), child);
    EXPECT_EQ(engine.activeScene()->name(), "Small");
}

TEST_F(StoredObjectTest, AsyncLoadCompletesInALaterFrameAndKeepsSurvivors) {
    ASSERT_TRUE(engine.loadSceneNow("Small"));
    GameObject& kept = engine.createObject("Hub");
    kept.addComponent<Probe>().label = "hub";
    engine.dontDestroyOnLoad(kept);
    // Drops the lines of the first load, so the positions compared below come from the change of
    // scene alone.
    hookLog().clear();
    auto state = engine.loadSceneAsync("Other");
    EXPECT_FALSE(state->done);
    EXPECT_NE(engine.find("Keeper"), nullptr) << "the old scene stays until the load completes";
    engine.tick(0.016);
    EXPECT_TRUE(state->done);
    EXPECT_FALSE(state->failed);
    EXPECT_EQ(engine.find("Keeper"), nullptr);
    EXPECT_NE(engine.find("OtherRoot"), nullptr);
    EXPECT_EQ(engine.find("Hub"), &kept);
    EXPECT_TRUE(kept.survivesSceneLoad());
    // The old scene's components were disabled and destroyed before the new ones came up.
    const auto& log = hookLog();
    // A line that is not in the log gets the log's size as its position, so a missing destroy line
    // cannot pass as earlier than "other.awake".
    auto at = [&](const std::string& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
    EXPECT_LT(at("keeper.destroy"), at("other.awake"));
    EXPECT_LT(at("child.destroy"), at("other.awake"));
}

TEST_F(StoredObjectTest, InstantiateMakesIndependentCopies) {
    GameObject& parent = engine.createObject("Parent");
    GameObject* a = engine.instantiate("prefabs/Thing", &parent);
    GameObject* b = engine.instantiate("prefabs/Thing", Vec3{5, 0, 0}, Quat::identity());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->parent(), &parent);
    EXPECT_NE(a, b);
    // Each copy's reference points into its own copy.
    EXPECT_EQ(a->getComponent<Probe>()->other.get(), a->findChild("Part"));
    EXPECT_EQ(b->getComponent<Probe>()->other.get(), b->findChild("Part"));
    EXPECT_NEAR(b->findChild("Part")->transform().position().x, 5, 1e-5f);
}

TEST_F(StoredObjectTest, BrokenFilesAreLoggedNotFatal) {
    ScopedLogCapture capture;
    // The load as a whole succeeds although the file holds all the faults looked for below.
    ASSERT_TRUE(engine.loadSceneNow("Broken"));
    EXPECT_TRUE(capture->contains("scenes/Broken: object 'Ok', component Probe, field 'label': expected a text"));
    EXPECT_TRUE(capture->contains("unknown component type 'NoSuchComponent'"));
    EXPECT_TRUE(capture->contains("field 'other': no object at '#Missing/Path'"));
    EXPECT_TRUE(capture->contains("unknown field 'colour'"));
    EXPECT_TRUE(capture->contains("BadTransform: field 'position': expected [x, y, z]"));
    GameObject* ok = engine.find("Ok");
    ASSERT_NE(ok, nullptr);
    auto probes = ok->getComponents<Probe>();
    // The wrong label costs its probe only that field, not its place on the object, so both probes
    // are there to be indexed.
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0]->label, "probe") << "a field of the wrong type keeps its default";
    EXPECT_EQ(probes[1]->label, "fine");
}

TEST_F(StoredObjectTest, AnObjectNameThatIsNotATextGivesTheDefaultNameAndALogLine) {
    ScopedLogCapture capture;
    // The second argument is the source name that the log lines below begin with.
    GameObject* made = engine.instantiateJson(nlohmann::json::parse(R"({"object": {"name": "Top", "children": [
        {"name": [], "components": [{"type": "Probe", "label": "kept"}]}, {"name": 7}]}})"),
                                              "prefabs/NamedOddly");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->children().size(), 2u);
    EXPECT_EQ(made->children()[0]->name(), "GameObject");
    EXPECT_EQ(made->children()[0]->getComponent<Probe>()->label, "kept");
    EXPECT_EQ(made->children()[1]->name(), "GameObject");
    // One line for each of the two children. The path ends at their parent, since neither has a
    // usable name of its own.
    EXPECT_EQ(capture->count("prefabs/NamedOddly: Top: object name is not a text"), 2);
}

TEST_F(StoredObjectTest, MissingOrUnparsableSceneKeepsTheCurrentOne) {
    ASSERT_TRUE(engine.loadSceneNow("Small"));
    ScopedLogCapture capture;
    EXPECT_FALSE(engine.loadSceneNow("NotJson"));
    EXPECT_TRUE(capture->contains("NotJson"));
    auto state = engine.loadSceneAsync("DoesNotExist");
    engine.tick(0.016);
    // A failed load is also marked done, so code that waits for done alone does not wait forever.
    EXPECT_TRUE(state->done && state->failed);
    EXPECT_EQ(engine.activeScene()->name(), "Small");
    EXPECT_NE(engine.find("Keeper"), nullptr);
    EXPECT_EQ(engine.instantiate("prefabs/Nothing"), nullptr);
}

namespace {

// A chain of `depth` objects, each the only child of the one before: "Level1/Level2/...".
std::string nestedChain(int depth) {
    // Opens every level and then closes them all, in loops, so even 20000 levels need no deep
    // recursion here. A depth of 2 gives {"name": "Level1", "children": [{"name": "Level2",
    // "children": []}]}.
    std::string text;
    for (int i = 1; i <= depth; ++i) text += R"({"name": "Level)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 1; i <= depth; ++i) text += "]}";
    return text;
}

struct NestingCase {
    bool scene;  // a scene file ("objects" list) or a stored object ("object")
    // Counted in objects: 1 would be a single object without children.
    int depth;
    bool loads;
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// NestingCase. Without it a failure would show the case as raw bytes.
void PrintTo(const NestingCase& c, std::ostream* os) {
    *os << (c.scene ? "scene" : "stored object") << " " << c.depth << " deep";
}

class NestingTest : public ::testing::TestWithParam<NestingCase> {
protected:
    void SetUp() override {
        // A refusal logs a path of 257 names. The switch outlasts the fixture, so TearDown has to
        // turn the console on again for later tests.
        log::setConsoleEnabled(false);
        // The process id keeps test processes running side by side out of each other's files.
        root = std::filesystem::path(::testing::TempDir()) / ("kestrel_nesting_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "scenes");
        std::filesystem::create_directories(root / "prefabs");
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the engine reads it.
        std::ofstream(root / "scenes/Start.json") << R"({"objects": [{"name": "Start"}]})";
        engine.setResourceRoot(root);
    }
    void TearDown() override { log::setConsoleEnabled(true); }
    std::filesystem::path root;
    Engine engine;
};

}  // namespace

TEST_P(NestingTest, TooDeepIsAFileErrorNamingFileAndPathAndNeverACrash) {
    const NestingCase c = GetParam();
    const std::string name = "Deep" + std::to_string(c.depth);
    const std::string chain = nestedChain(c.depth);
    std::ofstream(root / (c.scene ? "scenes/" : "prefabs/") / (name + ".json"))
        << (c.scene ? R"({"objects": [)" + chain + "]}" : R"({"object": )" + chain + "}");
    // Gives a refused scene something to leave in place.
    ASSERT_TRUE(engine.loadSceneNow("Start"));

    ScopedLogCapture capture;
    GameObject* top = nullptr;
    if (c.scene) {
        EXPECT_EQ(engine.loadSceneNow(name), c.loads);
        top = engine.find("Level1");
        EXPECT_EQ(engine.activeScene()->name(), c.loads ? name : "Start") << "a refused scene keeps the current one";
    } else {
        top = engine.instantiate("prefabs/" + name);
        EXPECT_EQ(top != nullptr, c.loads);
    }
    if (c.loads) {
        ASSERT_NE(top, nullptr);
        int depth = 1;
        // Walks down the first children and counts them, to show that a chain at the limit arrives
        // whole and not cut short.
        for (GameObject* g = top; g->childCount() > 0; g = g->child(0)) ++depth;
        EXPECT_EQ(depth, c.depth);
        EXPECT_FALSE(capture->contains("nested deeper"));
    } else {
        // Nothing half built may stay behind, neither as a result nor as an object to be found in
        // the scene.
        EXPECT_EQ(top, nullptr);
        // The path runs down to the first object past the limit.
        std::string path = "Level1";
        // The path stops at Level257 whether the file is 257 or 20000 deep, so the message does
        // not grow with the file.
        for (int i = 2; i <= 257; ++i) path += "/Level" + std::to_string(i);
        const std::string file = (c.scene ? "scenes/" : "prefabs/") + name;
        EXPECT_TRUE(capture->contains(file + ": " + path + ": objects nested deeper than 256 levels"))
            << (capture->lines().empty() ? std::string("no log line") : capture->lines().back());
    }
}

// Both sides of the limit are covered for both kinds of file. Each object takes two JSON levels, a
// brace and a bracket, so 256 objects stay below the limit of 1024 for values, while 2000 exceed
// both limits and must still be reported as nested objects.
INSTANTIATE_TEST_SUITE_P(Depths, NestingTest,
                         ::testing::Values(NestingCase{true, 256, true}, NestingCase{false, 256, true},
                                           NestingCase{true, 257, false}, NestingCase{false, 257, false},
                                           NestingCase{true, 2000, false}, NestingCase{false, 2000, false},
                                           NestingCase{true, 20000, false}, NestingCase{false, 20000, false}));

TEST(StoredObjectNestingTest, AFieldValueNestedTooDeepRefusesTheStoredObject) {
    log::setConsoleEnabled(false);
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("kestrel_deep_field_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "prefabs");
    std::string value;
    // The file holds a single object, so the limit on nested objects plays no part; only the
    // brackets in its field go too deep.
    for (int i = 0; i < 20000; ++i) value += "[";
    for (int i = 0; i < 20000; ++i) value += "]";
    std::ofstream(root / "prefabs/DeepField.json")
        << R"({"object": {"name": "Thing", "components": [{"type": "Probe", "label": )" << value << "}]}}";
    Engine engine;
    engine.components().add<Probe>("Probe");
    engine.setResourceRoot(root);
    ScopedLogCapture capture;
    // A label of the wrong type would merely keep its default, but this depth refuses the whole
    // file.
    EXPECT_EQ(engine.instantiate("prefabs/DeepField"), nullptr);
    EXPECT_TRUE(capture->contains("prefabs/DeepField: values nested deeper than 1024 levels"));
    // The checks above are expectations, which do not leave the test on failure, so this line is
    // still reached.
    log::setConsoleEnabled(true);
}
