/*
 * Plays sounds as bookkeeping only: play() logs the request and stores a voice, and update() ages
 * the stored voices and erases non-looped ones that have run their length. A voice is playing
 * exactly while it is in voices_, so stop() just erases it and the queries just look it up.
 */
#include "engine/audio/TimingAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// NaN and both infinities become 0; clamp alone would let NaN through.
float clampVolume(float volume) {
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

VoiceId TimingAudioBackend::play(const AudioClip& clip, bool loop, float volume) {
    const VoiceId voice = nextVoice_++;
    const float v = clampVolume(volume);
    played_.push_back({voice, clip.name, loop, v});
    // A negative or non-finite length counts as 0, and such a clip gets a voice only when looped.
    const double length = std::isfinite(clip.length) && clip.length > 0.0f ? clip.length : 0.0;
    if (loop || length > 0.0) voices_.emplace(voice, Voice{clip.name, length, loop, v});
    return voice;
}

void TimingAudioBackend::stop(VoiceId voice) {
    voices_.erase(voice);
}

bool TimingAudioBackend::isPlaying(VoiceId voice) const {
    return voices_.contains(voice);
}

void TimingAudioBackend::setVolume(VoiceId voice, float volume) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = clampVolume(volume);
}

void TimingAudioBackend::update(double dtReal) {
    // Written as a negation so that NaN is turned away too.
    if (!(dtReal > 0.0)) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        v.elapsed += dtReal;
        if (!v.loop && v.elapsed >= v.length) {
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

int TimingAudioBackend::playCount(std::string_view clip) const {
    return static_cast<int>(
        std::count_if(played_.begin(), played_.end(), [&](const Played& p) { return p.clip == clip; }));
}

float TimingAudioBackend::volume(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0.0f : it->second.volume;
}

std::string TimingAudioBackend::clipOf(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? std::string() : it->second.clip;
}

}  // namespace engine
