#include <SDL.h>
#include <gtest/gtest.h>

#include "FrontendTestSupport.h"
#include "engine/io/Resources.h"
#include "frontend/App.h"

namespace {

void makeRoot(const std::filesystem::path& p) {
    std::filesystem::create_directories(p / "scenes");
}

TEST(FindResourceRoot, PrefersTheInstalledCopyThenTheBuildTree) {
    fetest::TempDir dir;
    auto bin = dir.path() / "prefix" / "bin";
    auto installed = dir.path() / "prefix" / "share" / "kestrel" / "resources";
    auto tree = dir.path() / "src" / "resources";
    std::filesystem::create_directories(bin);
    makeRoot(tree);
    EXPECT_EQ(frontend::findResourceRoot(bin, tree), tree.lexically_normal()) << "not installed: the build tree";
    makeRoot(installed);
    EXPECT_EQ(frontend::findResourceRoot(bin, tree), installed.lexically_normal());
    EXPECT_FALSE(frontend::findResourceRoot(dir.path() / "nowhere", dir.path() / "neither"));
}

TEST(FirstScene, TakesTheFirstCandidateThatExists) {
    fetest::TempDir dir;
    makeRoot(dir.path());
    std::ofstream(dir.path() / "scenes" / "Main.json") << "{\"objects\": []}";
    std::ofstream(dir.path() / "scenes" / "TestField.json") << "{\"objects\": []}";
    engine::Resources resources(dir.path());
    EXPECT_EQ(frontend::firstScene(resources, {"Splash", "Main", "TestField"}), "Main");
    EXPECT_FALSE(frontend::firstScene(resources, {"Splash"}));
}

// Closing the window ends the game: the game gets its last word while its engine and scene still live.
TEST(RunApp, ClosingTheWindowRunsTheQuitHookOnceWithTheEngineAlive) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    fetest::TempDir dir;
    makeRoot(dir.path());
    std::ofstream(dir.path() / "scenes" / "TestField.json") << "{\"objects\": [{\"name\": \"Field\"}]}";
    frontend::AppOptions options;
    options.resourceRoot = dir.path();
    options.firstScenes = {"TestField"};
    options.setup = [](engine::Engine&) {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    };
    int calls = 0;
    bool fieldThere = false;
    options.quitting = [&](engine::Engine& engine) {
        ++calls;
        fieldThere = engine.find("Field") != nullptr;
    };
    ASSERT_EQ(frontend::runApp(options), 0) << "no window under SDL's dummy video driver";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fieldThere);
}

}  // namespace
