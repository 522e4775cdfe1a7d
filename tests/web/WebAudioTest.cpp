/*
 * The tests play sounds through WebAudio with an output that records its calls, then check both
 * the recorded calls and what the audio says about its voices. A voice and a channel are separate
 * things: a voice can run its time with no channel at all, and then nothing is recorded for it.
 * Time moves only when a test passes seconds to update or ticks the engine, so no test waits. The
 * first tests call the audio directly; the last two reach it through the engine's audio source and
 * the game's sound manager.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "game/sound/SoundManager.h"
#include "game/ui/WindowHarness.h"
#include "web/WebAudio.h"

namespace {

using web::WebAudio;

// What reached the page's output, in order.
struct Call {
    std::string what;  // "start", "stop", "volume"
    int channel;
    std::string file;
    // The defaults serve the entries that carry no such value: a "stop" has neither loop nor
    // volume.
    bool loop = false;
    float volume = 0.0f;
};

// Keeps only a reference, because the audio takes ownership of the output while the test still has
// to read the calls. The vector must therefore outlive the audio.
class RecordingOutput : public web::SoundOutput {
public:
    explicit RecordingOutput(std::vector<Call>& calls) : calls_(calls) {}
    void start(int channel, const std::string& file, bool loop, float volume) override {
        calls_.push_back({"start", channel, file, loop, volume});
    }
    void stop(int channel) override { calls_.push_back({"stop", channel, {}}); }
    void setVolume(int channel, float volume) override { calls_.push_back({"volume", channel, {}, false, volume}); }

private:
    std::vector<Call>& calls_;
};

// The path is put together but not opened here, so the file need not exist: "lobby_theme" becomes
// /resources/sounds/lobby_theme.wav.
engine::AudioClip clip(const char* name, float seconds) {
    return {name, seconds, std::filesystem::path("/resources/sounds") / (std::string(name) + ".wav")};
}

class WebAudioTest : public ::testing::Test {
protected:
    // Declared before the audio so that it is destroyed after it; the output inside the audio
    // refers to this vector.
    std::vector<Call> calls;
    WebAudio audio{std::make_unique<RecordingOutput>(calls)};

    // Lists channels in the order of the starts. A voice that got no channel sends no start and is
    // missing here, which is how the burst test counts the effects that were heard.
    [[nodiscard]] std::vector<int> startedChannels() const {
        std::vector<int> out;
        for (const Call& c : calls)
            if (c.what == "start") out.push_back(c.channel);
        return out;
    }
};

}  // namespace

TEST_F(WebAudioTest, LoopsTakeTheirOwnChannelsAndABurstOfEffectsNeverCutsThem) {
    const engine::VoiceId music = audio.play(clip("lobby_theme", 30.0f), true, 0.8f);
    ASSERT_NE(music, engine::kNoVoice);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].channel, 0);
    EXPECT_EQ(calls[0].file, "/resources/sounds/lobby_theme.wav");
    EXPECT_TRUE(calls[0].loop);
    EXPECT_FLOAT_EQ(calls[0].volume, 0.8f);

    std::vector<engine::VoiceId> effects;
    // Four more effects than there are channels: the first sixteen fill them and the last four
    // find none free.
    for (int i = 0; i < WebAudio::kEffectChannels + 4; ++i)
        effects.push_back(audio.play(clip("sfx_button", 1.0f), false, 1.0f));
    std::vector<int> channels = startedChannels();
    ASSERT_EQ(channels.size(), 1u + WebAudio::kEffectChannels)
        << "beyond the sixteen effect channels, effects are silent";
    // Index 0 is the music's start, so the effects begin at index 1, which must be channel
    // kLoopChannels, and go up by one from there.
    for (std::size_t i = 1; i < channels.size(); ++i)
        EXPECT_EQ(channels[i], WebAudio::kLoopChannels + static_cast<int>(i) - 1)
            << "effects go to the effect channels";
    for (const Call& c : calls) EXPECT_NE(c.what, "stop") << "nothing was cut";
    for (engine::VoiceId v : effects) {
        ASSERT_NE(v, engine::kNoVoice);
        EXPECT_TRUE(audio.isPlaying(v)) << "a silent effect still keeps its clip's time";
    }
    // A channel of -1 means the voice has none, although it counts as playing.
    EXPECT_EQ(audio.channelOf(effects.back()), -1);
    EXPECT_TRUE(audio.isPlaying(music));

    // The second loop takes the other kept channel; a third, with both kept ones busy, an effect channel
    // once one is free.
    const engine::VoiceId second = audio.play(clip("sfx_switch", 5.0f), true, 1.0f);
    EXPECT_EQ(audio.channelOf(second), 1);
    // Outlasts the one-second effects, the silent ones included, and so frees the effect channels
    // the third loop needs below.
    audio.update(1.5);
    for (engine::VoiceId v : effects) EXPECT_FALSE(audio.isPlaying(v));
    const engine::VoiceId third = audio.play(clip("sfx_window", 5.0f), true, 1.0f);
    EXPECT_EQ(audio.channelOf(third), WebAudio::kLoopChannels);
    EXPECT_TRUE(audio.isPlaying(music));
}

TEST_F(WebAudioTest, AnEndedEffectGivesItsChannelBackAndAStoppedOneIsSilenced) {
    const engine::VoiceId first = audio.play(clip("sfx_right", 0.5f), false, 1.0f);
    const engine::VoiceId held = audio.play(clip("sfx_wrong", 2.0f), false, 1.0f);
    EXPECT_EQ(audio.channelOf(first), WebAudio::kLoopChannels);
    EXPECT_EQ(audio.channelOf(held), WebAudio::kLoopChannels + 1);
    // Past the first effect's 0.5 seconds but well short of the held one's 2.0, so just one
    // channel comes free.
    audio.update(0.6);
    EXPECT_FALSE(audio.isPlaying(first));
    EXPECT_TRUE(audio.isPlaying(held));
    const engine::VoiceId next = audio.play(clip("sfx_button", 0.5f), false, 1.0f);
    EXPECT_EQ(audio.channelOf(next), WebAudio::kLoopChannels) << "the ended effect's channel is free again";

    // Emptied so that the counts below cover only what follows the stop.
    calls.clear();
    audio.stop(held);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "stop");
    EXPECT_EQ(calls[0].channel, WebAudio::kLoopChannels + 1);
    EXPECT_FALSE(audio.isPlaying(held));
    audio.stop(held);  // twice, or a voice that never was: nothing reaches the output
    audio.stop(9999);
    // The volume of a voice that has been stopped is dropped too, so the count stays at the one
    // stop.
    audio.setVolume(held, 0.3f);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(WebAudioTest, VolumesReachTheVoicesChannelClamped) {
    // The start itself carries the clamped volume, 2.0 brought down to 1.0, with no separate
    // volume call after it.
    const engine::VoiceId v = audio.play(clip("lobby_theme", 30.0f), true, 2.0f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].volume, 1.0f);
    // One value in range, one below it and one that is no number. NaN compares false with
    // everything, so plain range comparisons would let it through; here it has to arrive as 0. The
    // expected value below relies on the same rule: NaN is not equal to 0.25, so 0 is expected.
    for (float asked : {0.25f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        calls.clear();
        audio.setVolume(v, asked);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, "volume");
        EXPECT_EQ(calls[0].channel, 0);
        EXPECT_FLOAT_EQ(calls[0].volume, asked == 0.25f ? 0.25f : 0.0f) << asked;
    }
}

TEST(WebAudioSilent, WithoutAnOutputOrAFileVoicesKeepTheirClipsTime) {
    std::vector<Call> calls;
    WebAudio withOutput{std::make_unique<RecordingOutput>(calls)};
    WebAudio withoutOutput{nullptr};
    // The empty optional is what marks a clip as having no file; its length is still known, and
    // that alone decides when the voice ends.
    const engine::AudioClip madeUp{"made_up", 0.5f, std::nullopt};
    // A clip without a file on the page's output, and a real one where there is no output.
    for (auto [audio, sound] : {std::pair{&withOutput, madeUp}, std::pair{&withoutOutput, clip("sfx_button", 0.5f)}}) {
        const engine::VoiceId once = audio->play(sound, false, 1.0f);
        const engine::VoiceId loop = audio->play(sound, true, 1.0f);
        ASSERT_NE(once, engine::kNoVoice);
        ASSERT_NE(loop, engine::kNoVoice);
        EXPECT_NE(once, loop);
        EXPECT_EQ(audio->channelOf(once), -1);
        // Two steps of 0.3 seconds fall on either side of the clip's 0.5: still playing at 0.3,
        // ended at 0.6.
        audio->update(0.3);
        EXPECT_TRUE(audio->isPlaying(once));
        audio->update(0.3);
        EXPECT_FALSE(audio->isPlaying(once)) << "ends after the clip's length";
        EXPECT_TRUE(audio->isPlaying(loop)) << "a loop plays until stopped";
        audio->stop(loop);
        EXPECT_FALSE(audio->isPlaying(loop));
    }
    EXPECT_TRUE(calls.empty()) << "a clip without a file sends nothing to the output";
}

// The engine's sources on the browser's back end: the mute switch and a source's volume reach the channel
// the source's voice sounds on, and a stopped source frees it.
TEST(WebAudioEngine, ASourcesMuteVolumeAndStopReachItsChannel) {
    // Has to outlive the engine, which owns the backend that writes here.
    std::vector<Call> calls;
    engine::Engine e(
        engine::EngineOptions{KESTREL_RESOURCE_DIR, std::filesystem::temp_directory_path() / "kestrel-web-audio"});
    // Set before the source plays, so that its first start already goes to the recorder.
    e.setAudioBackend(std::make_unique<WebAudio>(std::make_unique<RecordingOutput>(calls)));
    engine::GameObject& object = e.createObject("Music");
    auto& music = object.addComponent<engine::AudioSource>();
    // Set before play, since looping decides the kind of channel: a loop gets channel 0, not an
    // effect channel.
    music.loop = true;
    music.setClipById("lobby_theme");
    ASSERT_TRUE(music.clip().file) << "the packed theme is there";
    // Nothing is sounding yet, so this sends no call; the volume travels with the start.
    music.setVolume(0.6f);
    music.play();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "start");
    EXPECT_EQ(calls[0].channel, 0);
    EXPECT_EQ(std::filesystem::path(calls[0].file).filename(), "lobby_theme.wav");
    EXPECT_FLOAT_EQ(calls[0].volume, 0.6f);

    // Muting sends volume 0 and unmuting sends the source's own 0.6 again. The voice keeps its
    // channel throughout, so two volume calls are added and no stop or start.
    music.setMute(true);
    music.setMute(false);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_FLOAT_EQ(calls[1].volume, 0.0f);
    EXPECT_FLOAT_EQ(calls[2].volume, 0.6f);
    e.tick(1.0);
    EXPECT_TRUE(music.isPlaying());
    music.stop();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].what, "stop");
    EXPECT_EQ(calls[3].channel, 0);
    EXPECT_FALSE(music.isPlaying());
}

// The player's two switches on the browser's back end: music off silences the music's loop channel at
// once and on starts it again; sounds off sends no effect to the page.
TEST(WebAudioEngine, TheSoundManagersSwitchesReachThePage) {
    std::vector<Call> calls;
    engine::Engine e(engine::EngineOptions{KESTREL_TESTDATA_DIR "/ui", uiharness::freshDataDir("web_audio")});
    e.setAudioBackend(std::make_unique<WebAudio>(std::make_unique<RecordingOutput>(calls)));
    (void)GameManager::Instance();
    // Effects are passed first and music second; the clip names are what playSound looks for
    // later.
    SoundManager& sound = uiharness::makeSoundManager(e, {clip("sfx_button", 0.2f)}, {clip("lobby_theme", 30.0f)});
    e.tick(uiharness::kFrame);
    ASSERT_EQ(calls.size(), 1u) << "the scene's theme plays from the first frame";
    EXPECT_EQ(calls[0].what, "start");
    EXPECT_EQ(calls[0].channel, 0);
    EXPECT_TRUE(calls[0].loop);

    // Unlike muting a source, this stops the voice, so switching back on needs a new start, which
    // gets channel 0 again because the stop freed it.
    sound.switchMusic();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].what, "stop");
    EXPECT_EQ(calls[1].channel, 0);
    sound.switchMusic();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].what, "start");
    EXPECT_EQ(calls[2].channel, 0);

    ASSERT_NE(sound.playSound("sfx_button"), nullptr);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].channel, WebAudio::kLoopChannels) << "an effect on the first effect channel";
    EXPECT_EQ(calls[3].file, "/resources/sounds/sfx_button.wav");
    sound.switchSound();
    // A null result is how the manager tells its caller that no sound was played.
    EXPECT_EQ(sound.playSound("sfx_button"), nullptr);
    EXPECT_EQ(calls.size(), 4u) << "sounds off: nothing more reaches the page";
}
