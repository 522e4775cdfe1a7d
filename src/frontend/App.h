#pragma once
// The desktop application around the engine: the window, the frame loop and the way out.
//
// Quitting: closing the window, or the game asking for it. The game knows nothing of SDL; its exit dialog
// reaches requestQuit() through whatever hook the app wires up (see runApp's `setup`).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class Resources;
}  // namespace engine

namespace frontend {

class AdScreen;

// Ends the frame loop after the present frame. Safe to call from the frame-loop thread at any time.
void requestQuit();
[[nodiscard]] bool quitRequested();

// The packaged resources: <exeDir>/../share/kestrel/resources when installed, else the build tree's copy
// (`buildTree`, empty when unknown). None when neither exists.
[[nodiscard]] std::optional<std::filesystem::path> findResourceRoot(const std::filesystem::path& exeDir,
                                                                    const std::filesystem::path& buildTree);

// The first of `candidates` that exists under scenes/, or none.
[[nodiscard]] std::optional<std::string> firstScene(const engine::Resources& resources,
                                                    const std::vector<std::string>& candidates);

struct AppOptions {
    std::filesystem::path resourceRoot;
    // Scenes tried in order for the first one.
    std::vector<std::string> firstScenes{"Splash", "Main", "TestField"};
    // Registers the game's components and wires its hooks; runs before the first scene loads.
    std::function<void(engine::Engine&)> setup;
    // Runs once when the frame loop has ended (the window closed, or the game asked to quit), while the
    // engine and its scene are still alive: the game keeps what must outlive the process.
    std::function<void(engine::Engine&)> quitting;
    // The advertising network's screen, made after `setup`; none: no advertisements are drawn.
    std::function<std::unique_ptr<AdScreen>(engine::Engine&)> ads;
    // Timed input played into the event queue (see InputScript.h); empty: none. A script that is not
    // understood, or a step of it that fails, ends the run with InputScript::kFailedStatus.
    std::filesystem::path script;
    // Where each frame's timing goes (see FrameStats.h); empty: nowhere.
    std::filesystem::path frameStats;
    int windowWidth = 540;
    int windowHeight = 960;
    std::string title = "Kestrel";
};

// The windowed game's command line (the arguments after the program's name) applied to `options`:
// `--frame-stats FILE`. An argument it does not know is logged and ignored. The reason, when the command
// line cannot be followed (an option without its value).
[[nodiscard]] std::optional<std::string> applyArguments(const std::vector<std::string>& arguments, AppOptions& options);

// Whether an OpenGL driver that calls itself `glRenderer` (its GL_RENDERER string) draws on the processor
// (Mesa's llvmpipe, softpipe and swrast, as under a virtual display). Drawing the game's frames there
// costs more than SDL's software renderer, which sends the display only what changed.
[[nodiscard]] bool isSoftwareGl(std::string_view glRenderer);

// Opens the window and plays until quit. The exit status: 0 after a normal quit, 1 when the window or the
// first scene could not be made or the frame timings cannot be written, InputScript::kFailedStatus when the input
// script failed.
int runApp(const AppOptions& options);

}  // namespace frontend
