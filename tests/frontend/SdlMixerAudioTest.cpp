/*
 * Checks that voices handed out by the mixer start, end and stop as expected, with and without an
 * audio device. The first test runs deviceless and moves time on by hand through update(). The
 * fixture opens the mixer on a dummy driver and gives its tests a five-second WAV written to a
 * temporary directory. Its tests then cover a burst of effects beside a looping voice, and a clip
 * whose file does not exist.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "FrontendTestSupport.h"
#include "frontend/SdlMixerAudio.h"

namespace {

// A mono 16-bit WAV of `seconds` of a quiet tone.
std::filesystem::path writeWav(const std::filesystem::path& dir, float seconds) {
    const std::uint32_t rate = 22050;
    const auto samples = static_cast<std::uint32_t>(rate * seconds);
    std::vector<std::int16_t> data(samples);
    // A sawtooth that repeats every 50 samples, 441 times a second, climbing from -1000 to 960.
    for (std::uint32_t i = 0; i < samples; ++i) data[i] = static_cast<std::int16_t>((i % 50) * 40 - 1000);
    auto file = dir / "tone.wav";
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 header bytes plus 2 per sample, so 5
    // seconds (110250 samples) give 220536.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(samples * 2));
    return file;
}

TEST(SdlMixerAudio, WithoutADeviceVoicesKeepTheirClipsTime) {
    frontend::SdlMixerAudio audio(false);
    EXPECT_FALSE(audio.hasDevice());
    engine::AudioClip clip{"sfx_button", 0.5f, std::nullopt};
    engine::VoiceId once = audio.play(clip, false, 1.0f);
    engine::VoiceId loop = audio.play(clip, true, 0.5f);
    ASSERT_NE(once, engine::kNoVoice);
    ASSERT_NE(loop, engine::kNoVoice);
    EXPECT_NE(once, loop);
    // 0.3 of the clip's 0.5 seconds have passed here; the second update brings the total to 0.6.
    audio.update(0.3);
    EXPECT_TRUE(audio.isPlaying(once));
    audio.update(0.3);
    EXPECT_FALSE(audio.isPlaying(once)) << "ends after the clip's length";
    EXPECT_TRUE(audio.isPlaying(loop)) << "a loop plays until stopped";
    audio.stop(loop);
    EXPECT_FALSE(audio.isPlaying(loop));
    audio.stop(12345);  // unknown voices are ignored
}

// SDL's dummy audio driver consumes sound in real time without hardware.
class MixerOnDummyDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the mixer is constructed, which is when the driver is chosen; the 1
        // overwrites a value already in the environment.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio = std::make_unique<frontend::SdlMixerAudio>(true);
        if (!audio->hasDevice()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
        clip = {"tone", 5.0f, writeWav(dir.path(), 5.0f)};
    }
    void TearDown() override { audio.reset(); }
    fetest::TempDir dir;
    std::unique_ptr<frontend::SdlMixerAudio> audio;
    engine::AudioClip clip;
};

TEST_F(MixerOnDummyDevice, EffectsNeverTakeTheChannelsKeptForLoops) {
    engine::VoiceId music = audio->play(clip, true, 0.6f);
    ASSERT_NE(music, engine::kNoVoice);
    std::vector<engine::VoiceId> effects;
    // Four more than the effect channels, so the last ones find none free while the long clip is
    // still running.
    for (int i = 0; i < frontend::SdlMixerAudio::kEffectChannels + 4; ++i)
        effects.push_back(audio->play(clip, false, 1.0f));
    for (engine::VoiceId v : effects) {
        EXPECT_NE(v, engine::kNoVoice) << "beyond the 16 channels effects still keep time silently";
        EXPECT_TRUE(audio->isPlaying(v));
    }
    EXPECT_TRUE(audio->isPlaying(music)) << "a burst of effects does not cut the music";
    audio->setVolume(music, 0.0f);
    EXPECT_TRUE(audio->isPlaying(music)) << "muting is not stopping";
    audio->stop(music);
    EXPECT_FALSE(audio->isPlaying(music));
    EXPECT_TRUE(audio->isPlaying(effects.front()));
}

TEST_F(MixerOnDummyDevice, AMissingFileStillPlaysForItsLength) {
    engine::AudioClip missing{"gone", 0.2f, dir.path() / "missing.wav"};
    engine::VoiceId v = audio->play(missing, false, 1.0f);
    ASSERT_NE(v, engine::kNoVoice);
    EXPECT_TRUE(audio->isPlaying(v));
    audio->update(0.25);
    EXPECT_FALSE(audio->isPlaying(v));
}

}  // namespace
