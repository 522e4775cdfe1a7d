#pragma once
// The engine's audio back end on SDL2_mixer: 16 channels for effects and two more kept for looped voices
// (the music and the sound manager's second source), so a burst of effects never cuts the music.
//
// Without an audio device (a headless machine, a busy sound server) or for a clip whose file is missing,
// voices still "play" for their clip's length without sound, like the timing back end, so game logic that
// waits for a sound to end behaves the same. The missing device is logged once.
// Thread-safety: frame-loop thread only (SDL_mixer's own thread is never called back into).

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/TimingAudioBackend.h"

namespace frontend {

class SdlMixerAudio : public engine::AudioBackend {
public:
    static constexpr int kEffectChannels = 16;
    static constexpr int kLoopChannels = 2;

    // Opens the default audio device. `openDevice` false keeps it silent (tests, the simulator).
    explicit SdlMixerAudio(bool openDevice = true);
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    engine::VoiceId play(const engine::AudioClip& clip, bool loop, float volume) override;
    void stop(engine::VoiceId voice) override;
    [[nodiscard]] bool isPlaying(engine::VoiceId voice) const override;
    void setVolume(engine::VoiceId voice, float volume) override;
    void update(double dtReal) override;

    [[nodiscard]] bool hasDevice() const { return open_; }

private:
    struct Voice {
        int channel = -1;                           // a mixer channel, or -1 for a silent voice
        engine::VoiceId silent = engine::kNoVoice;  // the timing back end's voice
    };
    Mix_Chunk* chunk(const std::filesystem::path& file);
    int freeChannel(bool loop) const;

    bool open_ = false;
    bool initedAudio_ = false;
    engine::TimingAudioBackend silent_;
    std::map<engine::VoiceId, Voice> voices_;
    std::array<engine::VoiceId, kEffectChannels + kLoopChannels> owner_{};  // voice on each channel
    std::map<std::string, Mix_Chunk*> chunks_;
    engine::VoiceId next_ = 1;
};

}  // namespace frontend
