#pragma once
// The game's Main scene on the virtual clock, with scripted ad network, analytics, advertising id and
// launcher behind the real modules, and a profile store that records every save.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiButton.h"
#include "game/GameModules.h"
#include "game/GameSetup.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/DatabaseManager.h"
#include "game/data/LocalizationManager.h"
#include "game/data/UserData.h"
#include "game/level/Board.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/ButtonSound.h"
#include "game/ui/PopUpManager.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/ScriptedAnalytics.h"
#include "platform/launcher/ScriptedAppLauncher.h"

namespace mainscene {

inline constexpr double kFrame = 1.0 / 60.0;

// Remembers, for each save, the profile's level and whether the level-complete window existed yet.
class RecordingDatabase : public DatabaseManager {
public:
    struct Save {
        int level;
        bool areaCompleteOpen;
    };
    std::vector<Save> saves;
    void SaveUserData(bool, SuccessCallback, ErrorCallback) override {
        GameManager& hub = GameManager::Instance();
        saves.push_back({hub.userData->level, hub.engine().find("Canvas/AreaComplete") != nullptr});
    }
};

inline std::filesystem::path freshDataDir() {
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("kestrel_main_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class MainScene {
public:
    // `before` runs once the hub is up and before the scene loads (to set the profile's level, ...).
    // `resources` is the resource root (the packaged resources unless a test changes some).
    explicit MainScene(const std::function<void(MainScene&)>& before = {},
                       const std::filesystem::path& resources = KESTREL_RESOURCE_DIR)
        : engine(engine::EngineOptions{resources, freshDataDir()}) {
        engine::log::setConsoleEnabled(false);
        registerGameComponents(engine.components());

        ScriptedPlatform services = makeScriptedPlatform();
        network = services.network;
        analytics = services.analytics;
        launcher = services.launcher;
        services.install();

        GameManager::setModuleFactory([this](GameManager& h) {
            makeGameModules(h);
            if (!h.localization)
                h.localization = &h.addModule(std::make_unique<LocalizationManager>(engine.resources()));
            database = &h.own(std::make_unique<RecordingDatabase>());
            h.database = database;
        });
        hub = &GameManager::Instance();
        engine.dontDestroyOnLoad(hub->gameObject());
        hub->init();
        for (int i = 0; i < 20 * 60 && !hub->isInit; ++i) frame();
        EXPECT_TRUE(hub->isInit) << "the hub's modules did not all start";
        if (before) before(*this);
        {
            engine::ScopedLogCapture capture;
            loaded = engine.loadSceneNow("Main");
            frame();
            for (const auto& entry : capture->entries())
                if (entry.level == engine::LogLevel::Error) loadErrors.push_back(entry.line);
        }
        analytics->clear();
        // Fixed spawns, so that what unsteered airplanes run into is the same on every run.
        if (engine::GameObject* b = engine.find("Board")) b->getComponent<Board>()->seedRandom(1);
    }
    ~MainScene() { GameManager::resetModuleFactory(); }

    void frame() { engine.tick(kFrame); }
    void run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) frame();
    }

    [[nodiscard]] Board& board() const { return *engine.find("Board")->getComponent<Board>(); }
    [[nodiscard]] PopUpManager& windows() const {
        return *engine.find(PopUpManager::kObjectName)->getComponent<PopUpManager>();
    }
    [[nodiscard]] UserData& profile() const { return *hub->userData; }
    // The open window of that name under the canvas, or nullptr.
    [[nodiscard]] BaseWindow* window(const std::string& name) const {
        engine::GameObject* g = engine.find("Canvas/" + name);
        return g && !g->isDestroyRequested() && g->activeInHierarchy() ? g->getComponent<BaseWindow>() : nullptr;
    }
    [[nodiscard]] std::string currentWindow() const {
        BaseWindow* w = windows().Current.get();
        return w ? w->gameObject().name() : std::string{};
    }
    // Clicks a button of a window as its template wires it (the click list of its ButtonSound).
    void click(const std::string& path) {
        engine::GameObject* g = engine.find("Canvas/" + path);
        ASSERT_NE(g, nullptr) << path;
        ButtonSound* button = g->getComponent<ButtonSound>();
        ASSERT_NE(button, nullptr) << path;
        button->m_OnClick.invoke();
    }
    // Presses play on the level-start window and waits for its fade-out: play has started.
    void play() {
        click("StartLevel/Panel/Play");
        run(0.6);
    }
    // Presses play and runs frame by frame up to the frame in which the window's close started play.
    void playToFirstSpawn() {
        click("StartLevel/Panel/Play");
        for (int i = 0; i < 120 && board().airplanes.empty(); ++i) frame();
        ASSERT_EQ(board().airplanes.size(), 1u) << "play did not start";
    }
    void send(std::string_view event) { hub->_GlobalEventDispatcher.dispatchEventWith(event, false, {}); }
    [[nodiscard]] int eventCount(const std::string& name) const {
        int n = 0;
        for (const std::string& e : analytics->eventNames()) n += e == name ? 1 : 0;
        return n;
    }
    // The level parameter of the last event of that name.
    [[nodiscard]] std::int64_t levelOf(const std::string& name) const {
        std::int64_t level = -1;
        for (const auto& call : analytics->events())
            if (call.name == name)
                for (const auto& p : call.params)
                    if (p.name == "level") level = std::get<std::int64_t>(p.value);
        return level;
    }
    [[nodiscard]] std::size_t liveAirplanes() const {
        std::size_t n = 0;
        for (const auto& a : board().airplanes) n += a ? 1 : 0;
        return n;
    }

    engine::Engine engine;
    GameManager* hub = nullptr;
    platform::ScriptedAdNetwork* network = nullptr;
    platform::ScriptedAnalytics* analytics = nullptr;
    platform::ScriptedAppLauncher* launcher = nullptr;
    RecordingDatabase* database = nullptr;
    bool loaded = false;
    std::vector<std::string> loadErrors;
};

}  // namespace mainscene
