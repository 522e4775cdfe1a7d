// The game on the desktop: an SDL2 window in portrait playing the game's scenes.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/HouseAdScreen.h"
#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "frontend/App.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/data/DatabaseManager.h"
#include "game/ui/ExitWindow.h"

namespace {

std::filesystem::path executableDir(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) self = std::filesystem::absolute(argv0, ec);
    return ec ? std::filesystem::path{} : self.parent_path();
}

}  // namespace

int main(int /*argc*/, char** argv) {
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
    options.setup = [](engine::Engine& engine) {
        registerGameComponents(engine.components());
        // On the desktop, "Yes" in the exit dialog quits the application.
        ExitWindow::setLeaveHandler([] { frontend::requestQuit(); });
    };
    // Closing the window ends the process: the profile goes to the device first (what was counted since
    // the last save, the last interstitial of the run for one).
    options.quitting = [](engine::Engine&) {
        GameManager* hub = GameManager::InstanceIfAlive();
        if (hub && hub->database) hub->database->SaveUserData(false, {}, {});
    };
    // The house network is installed before the hub starts, so the overlay can draw what it presents.
    options.ads = [](engine::Engine& engine) { return frontend::installHouseAds(engine); };
    // Unattended runs (the window check in CI) play their input from a file.
    if (const char* script = std::getenv("KESTREL_SCRIPT"); script && *script) options.script = script;
    return frontend::runApp(options);
}
