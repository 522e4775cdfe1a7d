/*
 * Plays one clip at a time by keeping the id of the back end voice it started last. Volume and
 * mute stay separate and reach a live voice as one effective volume, so unmuting restores the
 * earlier level.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"

namespace engine {

void AudioSource::setClipById(const std::string& id) {
    clip_ = engine().audioClip(id);
}

void AudioSource::play() {
    AudioBackend& backend = engine().audio();
    // With room for one id, an old looped voice left running could no longer be stopped from here.
    if (voice_ != kNoVoice) backend.stop(voice_);
    voice_ = clip_.name.empty() ? kNoVoice : backend.play(clip_, loop, effectiveVolume());
}

void AudioSource::stop() {
    if (voice_ == kNoVoice) return;
    // Disabling and destroying also stop the source, so there may be no current engine left to
    // ask.
    if (Engine* e = Engine::currentOrNull()) e->audio().stop(voice_);
    voice_ = kNoVoice;
}

bool AudioSource::isPlaying() const {
    return voice_ != kNoVoice && engine().audio().isPlaying(voice_);
}

void AudioSource::setVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (voice_ != kNoVoice) engine().audio().setVolume(voice_, effectiveVolume());
}

void AudioSource::setMute(bool m) {
    mute_ = m;
    if (voice_ != kNoVoice) engine().audio().setVolume(voice_, effectiveVolume());
}

void AudioSource::readFields(FieldReader& r) {
    std::string id;
    r.read("clip", id);
    if (!id.empty()) setClipById(id);
    r.read("loop", loop);
    r.read("playOnAwake", playOnAwake);
    float v = volume_;
    r.read("volume", v);
    volume_ = std::clamp(v, 0.0f, 1.0f);
    r.read("mute", mute_);
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

}  // namespace engine
