#pragma once
// What the engine's audio sources play through. The app uses a mixer back end in the front end; tests and
// the simulator use TimingAudioBackend, which only keeps time.
//
// Voices are identified by positive ids that are never reused within one back end, so a stale id held by
// a source simply reads as "not playing". Id 0 is never a voice. Volumes are in [0, 1].
// Thread-safety: frame-loop thread only.

#include "engine/audio/AudioClip.h"

namespace engine {

using VoiceId = int;
inline constexpr VoiceId kNoVoice = 0;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts `clip`; a looped voice plays until stopped. Returns kNoVoice when nothing could be started.
    virtual VoiceId play(const AudioClip& clip, bool loop, float volume) = 0;
    // Stopping an ended or unknown voice does nothing.
    virtual void stop(VoiceId voice) = 0;
    [[nodiscard]] virtual bool isPlaying(VoiceId voice) const = 0;
    virtual void setVolume(VoiceId voice, float volume) = 0;
    // Advances playback by real (unscaled) seconds: sounds are not slowed by the game's time scale.
    virtual void update(double dtReal) = 0;
};

}  // namespace engine
