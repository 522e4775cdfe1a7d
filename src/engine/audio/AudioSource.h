#pragma once
// A sound source on a scene object: one clip at a time, played through the engine's audio back end.

#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    void setClip(const AudioClip& clip) { clip_ = clip; }
    // Looks the clip up by its sound id (resources/sounds/<id>).
    void setClipById(const std::string& id);
    [[nodiscard]] const AudioClip& clip() const { return clip_; }

    void play();
    void stop();
    [[nodiscard]] bool isPlaying() const;

    bool loop = false;
    bool playOnAwake = false;
    [[nodiscard]] float volume() const { return volume_; }
    void setVolume(float v);
    [[nodiscard]] bool mute() const { return mute_; }
    void setMute(bool m);

    void readFields(FieldReader& reader) override;

protected:
    void awake() override;
    void onDisable() override { stop(); }
    void onDestroy() override { stop(); }

private:
    [[nodiscard]] float effectiveVolume() const { return mute_ ? 0.0f : volume_; }

    AudioClip clip_;
    float volume_ = 1.0f;
    bool mute_ = false;
    VoiceId voice_ = kNoVoice;
};

}  // namespace engine
