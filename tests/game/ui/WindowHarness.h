#pragma once
// A scene with a canvas, a window manager with its factory over the window templates of tests/data/ui,
// a hub kept across scene loads and a sound manager whose window and button clicks are real clips, run
// frame by frame on the virtual clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/TimingAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/level/FactoryPanel.h"
#include "game/sound/SoundManager.h"
#include "game/ui/PopUpManager.h"

namespace uiharness {

inline constexpr double kFrame = 1.0 / 60.0;

// A data directory of its own per test, so preference files never leak between tests.
inline std::filesystem::path freshDataDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("kestrel_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Builds a SoundManager with the given clips: fields must be set before its creation hook, so the object
// starts inactive.
inline SoundManager& makeSoundManager(engine::Engine& e, std::vector<engine::AudioClip> sounds,
                                      std::vector<engine::AudioClip> musics = {}) {
    engine::GameObject& g = e.createObject(SoundManager::kObjectName);
    g.setActive(false);
    auto& music = g.addComponent<engine::AudioSource>();
    music.loop = true;
    if (!musics.empty()) music.setClip(musics.front());
    g.addComponent<engine::AudioSource>();
    auto& manager = g.addComponent<SoundManager>();
    manager.sounds = std::move(sounds);
    manager.musics = std::move(musics);
    g.setActive(true);
    return manager;
}

class WindowHarness {
public:
    static constexpr float kClickLength = 0.2f;

    explicit WindowHarness(std::vector<std::string> templates = {"prefabs/Windows/First", "prefabs/Windows/Second"})
        : engine(engine::EngineOptions{KESTREL_TESTDATA_DIR "/ui", freshDataDir("ui")}) {
        registerGameComponents(engine.components());
        hub = &GameManager::Instance();
        engine.dontDestroyOnLoad(hub->gameObject());
        sound = &makeSoundManager(engine, {{SoundManager::WINDOW_OPEN, kClickLength, {}},
                                           {SoundManager::SOUND_BUTTON_DEFAULT, kClickLength, {}}});
        canvas = &engine.createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        engine::GameObject& managerObject = engine.createObject(PopUpManager::kObjectName);
        factory = &managerObject.addComponent<FactoryPanel>();
        factory->prefabs = std::move(templates);
        manager = &managerObject.addComponent<PopUpManager>();
        manager->factory = factory;
        frame();
    }

    void frame() { engine.tick(kFrame); }
    // Runs whole frames until `seconds` have passed (rounded to the nearest frame).
    void run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) frame();
    }

    [[nodiscard]] engine::TimingAudioBackend& audio() {
        return static_cast<engine::TimingAudioBackend&>(engine.audio());
    }
    [[nodiscard]] int windowSounds() { return audio().playCount(SoundManager::WINDOW_OPEN); }

    engine::Engine engine;
    GameManager* hub = nullptr;
    SoundManager* sound = nullptr;
    engine::GameObject* canvas = nullptr;
    FactoryPanel* factory = nullptr;
    PopUpManager* manager = nullptr;
};

}  // namespace uiharness
