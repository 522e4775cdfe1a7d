#include "web/WebAudio.h"

#include <algorithm>
#include <cmath>

namespace web {

namespace {
float clampVolume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

WebAudio::WebAudio(std::unique_ptr<SoundOutput> output) : output_(std::move(output)) {}

int WebAudio::freeChannel(bool loop) const {
    auto isFree = [this](int ch) { return owner_[static_cast<std::size_t>(ch)] == engine::kNoVoice; };
    if (loop)
        for (int ch = 0; ch < kLoopChannels; ++ch)
            if (isFree(ch)) return ch;
    for (int ch = kLoopChannels; ch < kChannels; ++ch)
        if (isFree(ch)) return ch;
    return -1;
}

engine::VoiceId WebAudio::play(const engine::AudioClip& clip, bool loop, float volume) {
    const float v = clampVolume(volume);
    Voice voice;
    voice.timing = timing_.play(clip, loop, v);
    // A clip of unknown length that is not looped ends as it begins: nothing of it is sent to the output.
    if (output_ && clip.file && timing_.isPlaying(voice.timing)) voice.channel = freeChannel(loop);
    const engine::VoiceId id = next_++;
    if (voice.channel >= 0) {
        owner_[static_cast<std::size_t>(voice.channel)] = id;
        output_->start(voice.channel, clip.file->string(), loop, v);
    }
    voices_[id] = voice;
    return id;
}

void WebAudio::stop(engine::VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (const int ch = it->second.channel; ch >= 0 && owner_[static_cast<std::size_t>(ch)] == voice) {
        output_->stop(ch);
        owner_[static_cast<std::size_t>(ch)] = engine::kNoVoice;
    }
    timing_.stop(it->second.timing);
    voices_.erase(it);
}

bool WebAudio::isPlaying(engine::VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && timing_.isPlaying(it->second.timing);
}

int WebAudio::channelOf(engine::VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && timing_.isPlaying(it->second.timing) ? it->second.channel : -1;
}

void WebAudio::setVolume(engine::VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    const float v = clampVolume(volume);
    timing_.setVolume(it->second.timing, v);
    if (const int ch = it->second.channel; ch >= 0) output_->setVolume(ch, v);
}

void WebAudio::update(double dtReal) {
    timing_.update(dtReal);
    // A voice that ended gives its channel back (the output's own sound has run out with it), and is
    // forgotten, so the table does not grow with every effect played.
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (timing_.isPlaying(it->second.timing)) {
            ++it;
            continue;
        }
        if (const int ch = it->second.channel; ch >= 0) owner_[static_cast<std::size_t>(ch)] = engine::kNoVoice;
        it = voices_.erase(it);
    }
}

}  // namespace web
