#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

namespace {

// OpenGL drivers that draw on the processor are told from those of a graphics card by their names.
TEST(IsSoftwareGl, KnowsMesasProcessorDriversByName) {
    const struct {
        const char* name;
        bool software;
    } drivers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& driver : drivers) EXPECT_EQ(frontend::isSoftwareGl(driver.name), driver.software) << driver.name;
}

TEST(ApplyArguments, FrameStatsTakesItsFileAndOtherArgumentsAreLeftAlone) {
    frontend::AppOptions options;
    EXPECT_FALSE(frontend::applyArguments({"--frame-stats", "/tmp/frames.txt"}, options));
    EXPECT_EQ(options.frameStats, "/tmp/frames.txt");
    // A desktop entry or a script may pass what the game never asked for: it still starts.
    frontend::AppOptions other;
    EXPECT_FALSE(frontend::applyArguments({"--seed", "3"}, other));
    EXPECT_TRUE(other.frameStats.empty());
    for (const std::vector<std::string>& missing :
         {std::vector<std::string>{"--frame-stats"}, std::vector<std::string>{"--frame-stats", ""}}) {
        frontend::AppOptions refused;
        auto problem = frontend::applyArguments(missing, refused);
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find("--frame-stats"), std::string::npos) << *problem;
    }
}

// Each frame of the loop leaves a line with its start, its duration, its thread's CPU time and whether
// it was drawn; a file that cannot be written stops the app before its loop.
TEST(RunApp, FrameStatsWritesALineForEveryFrame) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    fetest::TempDir dir;
    makeRoot(dir.path());
    std::ofstream(dir.path() / "scenes" / "TestField.json") << "{\"objects\": [{\"name\": \"Field\"}]}";
    frontend::AppOptions options;
    options.resourceRoot = dir.path();
    options.firstScenes = {"TestField"};
    options.frameStats = dir.path() / "frames.txt";
    // The quit is there before the loop starts: the loop runs one frame.
    options.setup = [](engine::Engine&) {
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    };
    int status = frontend::runApp(options);
    ASSERT_EQ(status, 0);
    std::ifstream in(options.frameStats);
    std::string line;
    int frames = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        double start = -1, duration = -1, cpu = -1;
        int drawn = -1;
        ASSERT_TRUE(fields >> start >> duration >> cpu >> drawn) << line;
        EXPECT_GE(start, 0.0);
        EXPECT_GE(duration, 0.0);
        EXPECT_GE(cpu, 0.0);
        EXPECT_TRUE(drawn == 0 || drawn == 1) << line;
        ++frames;
    }
    EXPECT_EQ(frames, 1);

    options.frameStats = dir.path() / "no-such-directory" / "frames.txt";
    EXPECT_EQ(frontend::runApp(options), 1);
}

}  // namespace
