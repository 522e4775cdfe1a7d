#pragma once
// The engine's audio back end in the browser: the desktop's channel plan on the page's Web Audio output.
// Sixteen channels for effects and two more kept for looped voices (the music and the sound manager's
// second source), so a burst of effects never cuts the music.
//
// The length of a voice is its clip's, kept by a timing back end whatever the output does: the browser
// decodes sound files in the background and allows sound only after the first tap, and game logic that
// waits for a sound to end must not depend on either. Without an output, for a clip without a file, or
// with every channel busy, a voice "plays" silently for its clip's length, as on the desktop.
// Frame-loop thread only.

#include <array>
#include <map>
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/TimingAudioBackend.h"
#include "web/SoundOutput.h"

namespace web {

class WebAudio : public engine::AudioBackend {
public:
    static constexpr int kEffectChannels = 16;
    static constexpr int kLoopChannels = 2;
    static constexpr int kChannels = kLoopChannels + kEffectChannels;

    // `output` none: every voice is silent.
    explicit WebAudio(std::unique_ptr<SoundOutput> output);

    engine::VoiceId play(const engine::AudioClip& clip, bool loop, float volume) override;
    void stop(engine::VoiceId voice) override;
    [[nodiscard]] bool isPlaying(engine::VoiceId voice) const override;
    void setVolume(engine::VoiceId voice, float volume) override;
    void update(double dtReal) override;

    // The channel a voice sounds on, or -1 for a silent (or ended) one.
    [[nodiscard]] int channelOf(engine::VoiceId voice) const;

private:
    struct Voice {
        int channel = -1;
        engine::VoiceId timing = engine::kNoVoice;
    };
    [[nodiscard]] int freeChannel(bool loop) const;

    std::unique_ptr<SoundOutput> output_;
    engine::TimingAudioBackend timing_;
    std::map<engine::VoiceId, Voice> voices_;
    std::array<engine::VoiceId, kChannels> owner_{};  // the voice on each channel
    engine::VoiceId next_ = 1;
};

}  // namespace web
