/*
 * Loads the game's own window templates and sounds from the resource directory, so a broken asset
 * shows up without playing the game. One test builds windows through the factory and checks their
 * references and the log; the other checks the clips' lengths.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/ui/Canvas.h"
#include "game/GameSetup.h"
#include "game/level/FactoryPanel.h"
#include "game/sound/SoundManager.h"
#include "game/ui/Loader.h"
#include "game/ui/PopUpText.h"
#include "game/ui/WindowHarness.h"

TEST(PackagedWindowsTest, TheGamesWindowTemplatesLoadWithEveryReferenceSet) {
    engine::Engine e(engine::EngineOptions{KESTREL_RESOURCE_DIR, uiharness::freshDataDir("packaged")});
    registerGameComponents(e.components());
    // Started before the templates are loaded, so that warnings raised while loading are caught
    // for the check at the end.
    engine::ScopedLogCapture log;
    engine::GameObject& canvas = e.createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    auto& factory = e.createObject("Factory").addComponent<FactoryPanel>();
    factory.prefabs = {"prefabs/Panels/Loader", "prefabs/Panels/PopUpText"};

    auto* loader = factory.create<Loader>(FactoryPanel::LOADER, &canvas);
    ASSERT_NE(loader, nullptr);
    // A reference that the template leaves unset, or that names an object it lacks, would not be
    // alive here.
    EXPECT_TRUE(loader->canvasGroup.alive());
    EXPECT_TRUE(loader->fade.alive());
    auto* popUp = factory.create<PopUpText>(FactoryPanel::PopUpText, &canvas);
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(popUp->canvasGroup.alive());
    EXPECT_TRUE(popUp->text.alive());
    for (const auto& entry : log->entries())
        EXPECT_LT(static_cast<int>(entry.level), static_cast<int>(engine::LogLevel::Warning)) << entry.line;
}

TEST(PackagedWindowsTest, TheSoundsTheGamePlaysHaveClips) {
    engine::Engine e(engine::EngineOptions{KESTREL_RESOURCE_DIR, uiharness::freshDataDir("packaged")});
    // Each clip must be longer than 0 and shorter than 20 s.
    for (const char* id : {SoundManager::WINDOW_OPEN, SoundManager::SOUND_BUTTON_DEFAULT, SoundManager::MUSIC_LOBBY}) {
        const engine::AudioClip& clip = e.audioClip(id);
        EXPECT_GT(clip.length, 0.0f) << id;
        EXPECT_LT(clip.length, 20.0f) << id;
    }
    // The lobby music has a tighter lower limit and must therefore last from 8 to just under 20 s.
    EXPECT_GE(e.audioClip(SoundManager::MUSIC_LOBBY).length, 8.0f);
}
