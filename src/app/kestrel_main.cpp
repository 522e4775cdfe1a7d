// The game on the desktop: an SDL2 window in portrait playing the game's scenes.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/HouseAdScreen.h"
#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "frontend/App.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/DatabaseManager.h"

namespace {

std::filesystem::path executableDir(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) self = std::filesystem::absolute(argv0, ec);
    return ec ? std::filesystem::path{} : self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef KESTREL_RESOURCE_DIR
    const std::filesystem::path buildTree = KESTREL_RESOURCE_DIR;
#else
    const std::filesystem::path buildTree;
#endif
    auto root = frontend::findResourceRoot(executableDir(argv[0]), buildTree);
    if (!root) {
        engine::log::error(
            "kestrel: the game's resources were found neither next to the program nor in the build tree");
        return 1;
    }
    frontend::AppOptions options;
    options.resourceRoot = *root;
    if (auto problem = frontend::applyArguments(std::vector<std::string>(argv + 1, argv + argc), options)) {
        engine::log::error("kestrel: " + *problem);
        return 2;
    }
    options.setup = [](engine::Engine& engine) { registerGameComponents(engine.components()); };
    // Closing the window ends the process: the profile goes to the device first (what was counted since
    // the last save, the last interstitial of the run for one).
    options.quitting = [](engine::Engine&) {
        GameManager* hub = GameManager::InstanceIfAlive();
        if (hub && hub->database) hub->database->SaveUserData(false, {}, {});
    };
    // The platform services are installed before the hub starts, so the overlay can draw what the house
    // network presents.
    options.ads = [](engine::Engine& engine) {
        std::unique_ptr<GamePlatform> services = makeDesktopPlatform(engine);
        // On the desktop, "Yes" in the exit dialog quits the application.
        services->leave = [] { frontend::requestQuit(); };
        return frontend::installHouseAds(std::move(services));
    };
    // Unattended runs (the window check in CI) play their input from a file.
    if (const char* script = std::getenv("KESTREL_SCRIPT"); script && *script) options.script = script;
    return frontend::runApp(options);
}
