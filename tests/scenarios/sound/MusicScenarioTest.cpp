// The game's theme in the Main scene, heard through the audio back end the tests play on.

#include <gtest/gtest.h>

#include "engine/audio/TimingAudioBackend.h"
#include "engine/io/Preferences.h"
#include "game/sound/SoundManager.h"
#include "scenarios/level/MainSceneHarness.h"

using mainscene::MainScene;

namespace {

// How many voices of the theme are sounding now.
int themeVoices(MainScene& s) {
    auto& backend = dynamic_cast<engine::TimingAudioBackend&>(s.engine.audio());
    int n = 0;
    for (const auto& played : backend.played()) n += backend.clipOf(played.voice) == SoundManager::MUSIC_LOBBY ? 1 : 0;
    return n;
}

}  // namespace

TEST(MusicScenario, WithMusicOnTheThemePlaysFromTheMomentMainIsUpAndKeepsPlaying) {
    MainScene s;
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(themeVoices(s), 1);
    s.play();
    s.run(20.0);  // longer than the track: it loops
    EXPECT_EQ(themeVoices(s), 1);
    EXPECT_EQ(dynamic_cast<engine::TimingAudioBackend&>(s.engine.audio()).playCount(SoundManager::MUSIC_LOBBY), 1)
        << "the theme was started more than once";
}

TEST(MusicScenario, WithMusicOffNothingPlaysUntilTheSwitchIsTurnedOn) {
    MainScene s([](MainScene& m) {
        m.engine.preferences().setInt(SoundManager::kMusicKey, 0);
        m.profile().options->isPlayMusick = false;
    });
    ASSERT_TRUE(s.loaded);
    s.run(1.0);
    EXPECT_EQ(themeVoices(s), 0);
    SoundManager* sound = s.hub->_soundManager;
    ASSERT_NE(sound, nullptr);
    sound->switchMusic();
    EXPECT_EQ(themeVoices(s), 1);
    sound->switchMusic();
    EXPECT_EQ(themeVoices(s), 0);
}
