#pragma once
// The game's start-up scenes on the virtual clock: the real hub and modules over scripted ad network,
// analytics, advertising id, launcher and install referrer, in a data directory that a later start can
// reuse (a returning player).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiRect.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/startup/Preloader.h"
#include "game/ui/BaseWindow.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/ScriptedAnalytics.h"
#include "platform/launcher/ScriptedAppLauncher.h"
#include "platform/referrer/ScriptedInstallReferrer.h"

namespace startup_test {

inline constexpr double kFrame = 1.0 / 60.0;

inline std::filesystem::path freshDataDir() {
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("kestrel_startup_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class Startup {
public:
    explicit Startup(std::filesystem::path dataDir = freshDataDir(),
                     platform::ScriptedDelivery delivery = platform::ScriptedDelivery::Immediate)
        : dataDirectory(std::move(dataDir)), engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, dataDirectory}) {
        engine::log::setConsoleEnabled(false);
        registerGameComponents(engine.components());

        ScriptedPlatform services = makeScriptedPlatform(delivery);
        network = services.network;
        analytics = services.analytics;
        launcher = services.launcher;
        auto answers = std::make_unique<platform::ScriptedInstallReferrer>(
            platform::ScriptedInstallReferrer::error("no install referrer"));
        referrer = answers.get();
        services.bundle->referrer = std::move(answers);
        services.install();
    }
    ~Startup() {
        // Services this start's hub did not take must not reach the next test's start.
        (void)GamePlatform::take();
    }
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    void frame() { engine.tick(kFrame); }
    void run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) frame();
    }
    // Runs frames until `done` holds, for at most `seconds`; whether it came to hold.
    template <class Done>
    bool runUntil(Done done, double seconds = 20.0) {
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames && !done(); ++i) frame();
        return done();
    }

    [[nodiscard]] std::string scene() const { return engine.activeScene() ? engine.activeScene()->name() : ""; }
    [[nodiscard]] GameManager* hub() const { return GameManager::InstanceIfAlive(); }
    [[nodiscard]] Preloader* preloader() const {
        engine::GameObject* g = engine.find("Preloader");
        return g ? g->getComponent<Preloader>() : nullptr;
    }
    // The open window of that name under the canvas, or nullptr.
    [[nodiscard]] BaseWindow* window(const std::string& name) const {
        engine::GameObject* g = engine.find("Canvas/" + name);
        return g && !g->isDestroyRequested() && g->activeInHierarchy() ? g->getComponent<BaseWindow>() : nullptr;
    }
    // A press and release in the middle of the element, as the player's finger would do it; then the
    // button's press animation plays out.
    void tap(const std::string& path) {
        engine::GameObject* g = engine.find("Canvas/" + path);
        ASSERT_NE(g, nullptr) << path;
        const std::optional<engine::UiBox> box = engine::uiScreenRect(*g);
        ASSERT_TRUE(box.has_value()) << path << " is not on the screen";
        engine.ui().pointerDown(engine, box->center());
        engine.ui().pointerUp(engine, box->center());
        run(0.5);
    }
    [[nodiscard]] int eventCount(const std::string& name) const {
        int n = 0;
        for (const std::string& e : analytics->eventNames()) n += e == name ? 1 : 0;
        return n;
    }
    [[nodiscard]] int appOpenShows() const {
        int n = 0;
        for (const auto& ad : network->fullScreenAds(platform::AdFormat::AppOpen)) n += ad->showCalls();
        return n;
    }

    std::filesystem::path dataDirectory;
    engine::Engine engine;
    platform::ScriptedAdNetwork* network = nullptr;
    platform::ScriptedAnalytics* analytics = nullptr;
    platform::ScriptedAppLauncher* launcher = nullptr;
    platform::ScriptedInstallReferrer* referrer = nullptr;
};

}  // namespace startup_test
