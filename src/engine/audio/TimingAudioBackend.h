#pragma once
// An audio back end without output: a voice "plays" for its clip's length, measured by the time passed to
// update(); looped voices play until stopped. It keeps a record of every play request so that tests can
// assert on what was heard. A non-looped clip of length 0 (unknown length) ends at once.

#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class TimingAudioBackend : public AudioBackend {
public:
    struct Played {
        VoiceId voice;
        std::string clip;
        bool loop;
        float volume;
    };

    VoiceId play(const AudioClip& clip, bool loop, float volume) override;
    void stop(VoiceId voice) override;
    [[nodiscard]] bool isPlaying(VoiceId voice) const override;
    void setVolume(VoiceId voice, float volume) override;
    void update(double dtReal) override;

    // Every play request since construction or clearRecord(), in order.
    [[nodiscard]] const std::vector<Played>& played() const { return played_; }
    // How many requests named `clip`.
    [[nodiscard]] int playCount(std::string_view clip) const;
    void clearRecord() { played_.clear(); }

    [[nodiscard]] int playingCount() const { return static_cast<int>(voices_.size()); }
    // The current volume of a playing voice; 0 for one that is not playing.
    [[nodiscard]] float volume(VoiceId voice) const;
    // The clip name of a playing voice; empty for one that is not playing.
    [[nodiscard]] std::string clipOf(VoiceId voice) const;

private:
    struct Voice {
        std::string clip;
        double length;
        bool loop;
        float volume;
        double elapsed = 0.0;
    };

    std::map<VoiceId, Voice> voices_;
    std::vector<Played> played_;
    VoiceId nextVoice_ = 1;
};

}  // namespace engine
