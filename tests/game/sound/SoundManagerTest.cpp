/*
 * Exercises the sound manager against an audio backend that tracks playing time without a
 * listener. A test may prepare the preference file, calls make to build engine and manager, then
 * plays clips and ticks the engine so that clips end and counts fall. The two switches, the pool
 * of channels, the count per clip and the shared cooldown each decide whether a request sounds.
 * Switch values are checked in the saved file as well as in memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/Preferences.h"
#include "game/core/GameEvents.h"
#include "game/ui/WindowHarness.h"

using uiharness::makeSoundManager;

namespace {

constexpr float kClipSeconds = 1.0f;

class SoundManagerTest : public ::testing::Test {
protected:
    // A fresh directory keeps switches stored by another test from leaking into this one.
    SoundManagerTest() : dataDir(uiharness::freshDataDir("sound")) {}

    // The engine is made on demand so a test can prepare the preference file first.
    SoundManager& make() {
        e = std::make_unique<engine::Engine>(engine::EngineOptions{KESTREL_TESTDATA_DIR "/ui", dataDir});
        // Fetched once the engine exists; tests may use hub only after make.
        hub = &GameManager::Instance();
        return makeSoundManager(*e,
                                {{"a", kClipSeconds, {}},
                                 {"b", kClipSeconds, {}},
                                 {"c", kClipSeconds, {}},
                                 {"d", kClipSeconds, {}},
                                 {"short", 0.1f, {}}},
                                {{"theme", 8.0f, {}}, {"other", 8.0f, {}}});
    }
    // The cast is unchecked and relies on the engine running with the timing backend. Like run and
    // storedInt it needs make to have been called.
    engine::TimingAudioBackend& audio() { return static_cast<engine::TimingAudioBackend&>(e->audio()); }
    void run(double seconds) {
        // Rounded to whole ticks at 60 per second: 1.05 s gives 63.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0)); ++i) e->tick(uiharness::kFrame);
    }
    int storedInt(const char* key) {
        e->preferences().save();
        // Opens the file through a second Preferences object, so the value must have reached the
        // disk. The default of -1 tells a missing key from a stored 0.
        return engine::Preferences(dataDir / engine::Preferences::kDefaultFileName).getInt(key, -1);
    }

    std::filesystem::path dataDir;
    std::unique_ptr<engine::Engine> e;
    GameManager* hub = nullptr;
};

}  // namespace

TEST_F(SoundManagerTest, AFirstStartSwitchesBothOnWritesTheKeysAndBuildsThePool) {
    SoundManager& m = make();
    EXPECT_TRUE(m.IsPlayMusic());
    EXPECT_TRUE(m.IsPlaySound());
    EXPECT_EQ(storedInt(SoundManager::kMusicKey), 1);
    EXPECT_EQ(storedInt(SoundManager::kSoundKey), 1);
    ASSERT_EQ(m.channels.size(), 16u);
    EXPECT_EQ(m.channels[15]->gameObject().name(), "Channel15");
    EXPECT_EQ(m.channels[0]->gameObject().parent(), &m.gameObject());
    // One entry per sound clip; the two music tracks are not counted.
    EXPECT_EQ(m.currentlyPlayingCount.size(), 5u);
    EXPECT_EQ(hub->_soundManager, &m);
    // Nothing starts at creation.
    EXPECT_EQ(audio().playingCount(), 0);
}

TEST_F(SoundManagerTest, StoredSwitchesAreReadAtCreationWithoutSideEffects) {
    {
        engine::Preferences prefs(dataDir / engine::Preferences::kDefaultFileName);
        prefs.setInt(SoundManager::kMusicKey, 0);
        prefs.setInt(SoundManager::kSoundKey, 0);
        prefs.save();
    }
    SoundManager& m = make();
    EXPECT_FALSE(m.IsPlayMusic());
    EXPECT_FALSE(m.IsPlaySound());
    EXPECT_EQ(m.playSound("a"), nullptr);
    EXPECT_TRUE(audio().played().empty());
}

TEST_F(SoundManagerTest, SwitchesArePersistedAndAppliedAtOnce) {
    SoundManager& m = make();
    ISoundSwitches& switches = m;
    switches.setPlayMusic(true);  // switching music on plays the scene's clip though playMusic never ran
    EXPECT_TRUE(m._musicSource->isPlaying());
    EXPECT_EQ(audio().playCount("theme"), 1);

    switches.setPlayMusic(false);
    EXPECT_FALSE(m._musicSource->isPlaying());
    EXPECT_EQ(storedInt(SoundManager::kMusicKey), 0);

    // Held across the switch so that the same source can be asked whether it still plays.
    engine::AudioSource* playing = m.playSound("a");
    ASSERT_NE(playing, nullptr);
    switches.setPlaySound(false);
    EXPECT_EQ(storedInt(SoundManager::kSoundKey), 0);
    EXPECT_TRUE(playing->isPlaying());  // switching off stops nothing already playing
    EXPECT_EQ(m.playSound("b"), nullptr);
    switches.setPlaySound(true);
    EXPECT_EQ(storedInt(SoundManager::kSoundKey), 1);
    EXPECT_NE(m.playSound("b"), nullptr);
}

TEST_F(SoundManagerTest, SwitchTogglesAndSendsItsBusEvent) {
    SoundManager& m = make();
    std::vector<std::string> heard;
    auto listen = [&](std::string_view type) {
        hub->_GlobalEventDispatcher.addEventListener(
            type, EventDispatcher::EventDelegate::fromCallable(
                      &heard, [&heard, type](GameEvent&) { heard.emplace_back(type); }));
    };
    listen(GameEvents::MUSIC_SWITCH);
    listen(GameEvents::SOUND_SWITCH);
    m.switchMusic();
    m.switchSound();
    EXPECT_FALSE(m.IsPlayMusic());
    EXPECT_FALSE(m.IsPlaySound());
    EXPECT_EQ(heard, (std::vector<std::string>{"musiceSwitch", "soundSwitch"}));
    EXPECT_EQ(storedInt(SoundManager::kMusicKey), 0);
}

TEST_F(SoundManagerTest, WithEveryChannelBusyNothingStartsAndTheSearchComesBackToWhereItBegan) {
    SoundManager& m = make();
    // Four clips times four fills all 16 channels while each clip stays under its own limit of
    // five, so the refusal below can only come from the busy pool.
    for (const char* clip : {"a", "b", "c", "d"})
        for (int i = 0; i < 4; ++i) ASSERT_NE(m.playSound(clip), nullptr) << clip << " " << i;
    const int index = m.channelIndex;
    EXPECT_EQ(m.playSound("a"), nullptr);
    EXPECT_EQ(m.channelIndex, index);
    EXPECT_EQ(m.currentlyPlayingCount["a"], 4);
    // All clips last one second, so every channel is free again after 1.05 s.
    run(kClipSeconds + 0.05);
    EXPECT_NE(m.playSound("a"), nullptr);
}

TEST_F(SoundManagerTest, OneClipSoundsAtMostFiveTimesAtOnceUntilItsLengthHasPassed) {
    SoundManager& m = make();
    // Five sounds leave eleven channels free, so here the sixth is refused by the clip's count and
    // not by the pool.
    for (int i = 0; i < 5; ++i) ASSERT_NE(m.playSound("a"), nullptr) << i;
    EXPECT_EQ(m.currentlyPlayingCount["a"], 5);
    EXPECT_EQ(m.playSound("a"), nullptr);
    EXPECT_EQ(m.currentlyPlayingCount["a"], 5);
    EXPECT_NE(m.playSound("b"), nullptr);
    // The count must hold at 0.9 s and be gone at 1.1 s, on either side of the one-second length.
    run(kClipSeconds - 0.1);
    EXPECT_EQ(m.currentlyPlayingCount["a"], 5);
    run(0.2);
    EXPECT_EQ(m.currentlyPlayingCount["a"], 0);
    EXPECT_NE(m.playSound("a"), nullptr);
}

TEST_F(SoundManagerTest, APausedGameReleasesTheCountAtOnce) {
    SoundManager& m = make();
    e->setTimeScale(0.0f);
    e->tick(uiharness::kFrame);
    // Six requests go past the limit of five, yet at time scale 0 no count is left standing.
    for (int i = 0; i < 6; ++i) m.playSound("a");
    EXPECT_EQ(m.currentlyPlayingCount["a"], 0);
    m.playSound("b");
    m.ClearCurrentSound();
    EXPECT_EQ(m.currentlyPlayingCount["b"], 0);
}

TEST_F(SoundManagerTest, ANameThatIsNoClipTakesAChannelAndSoundsNothing) {
    SoundManager& m = make();
    engine::AudioSource* channel = m.playSound("nope");
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_EQ(audio().playCount("nope"), 0);
    // Uses contains because operator[] would itself add the entry being tested for.
    EXPECT_FALSE(m.currentlyPlayingCount.contains("nope"));
    EXPECT_EQ(m.channelIndex, 1);
    // Together with the first call that makes eleven, well past five, so the limit per clip does
    // not apply to an unknown name.
    for (int i = 0; i < 10; ++i) EXPECT_NE(m.playSound("nope"), nullptr);
    EXPECT_EQ(m.playSound(""), nullptr);
}

TEST_F(SoundManagerTest, PlayMusicKeepsARunningTrackAndHonoursTheSwitch) {
    SoundManager& m = make();
    m.playMusic("other");
    m.playMusic("other");
    EXPECT_EQ(audio().playCount("other"), 1);
    m.playMusic("theme");
    EXPECT_EQ(audio().playCount("theme"), 1);
    EXPECT_EQ(m._activeMusic, "theme");
    m.IsPlayMusic(false);
    m.playMusic("other");
    EXPECT_FALSE(m._musicSource->isPlaying());
    // With music off the track is still selected, but its play count stays at 1 from before.
    EXPECT_EQ(m._musicSource->clip().name, "other");
    EXPECT_EQ(audio().playCount("other"), 1);
}

TEST_F(SoundManagerTest, PlaySoundOnceSharesOneHalfSecondCooldown) {
    SoundManager& m = make();
    // Puts the three requests at 1.0, 1.3 and 1.55 s. The second is 0.3 s after the first and is
    // refused; the third comes 0.55 s after the first and plays. Since it is only 0.25 s after the
    // refused one, a refusal must not restart the cooldown.
    run(1.0);
    m.playSoundOnce("a");
    run(0.3);
    m.playSoundOnce("b");
    EXPECT_EQ(audio().playCount("a"), 1);
    EXPECT_EQ(audio().playCount("b"), 0);
    run(0.25);
    m.playSoundOnce("b");
    EXPECT_EQ(audio().playCount("b"), 1);
    // The cooldown is kept under the name of the manager's object, which is why different clips
    // share it while another name is free.
    EXPECT_FALSE(m.checkAvailability(m.gameObject().name()));
    EXPECT_TRUE(m.checkAvailability("someone else"));
}

TEST_F(SoundManagerTest, ADestroyedManagerLeavesTheHub) {
    SoundManager& m = make();
    ASSERT_EQ(hub->_soundManager, &m);
    e->destroy(&m.gameObject());
    // The hub is looked at only after a further tick, which gives the destruction time to take
    // effect.
    e->tick(uiharness::kFrame);
    EXPECT_EQ(hub->_soundManager, nullptr);
}
