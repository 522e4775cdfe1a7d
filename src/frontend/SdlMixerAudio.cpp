/*
 * Plays engine clips on mixer channels and hands a voice that gets no channel to a silent, timed
 * back end. play() gives each voice an id and stores in voices_ either its channel or its silent
 * counterpart; stop(), isPlaying() and setVolume() look the id up and act on that side. owner_
 * tells which voice a channel was last given to, since channels are reused. update() has to run
 * regularly, as it advances the silent voices and drops those that ended.
 */
#include "frontend/SdlMixerAudio.h"

#include <algorithm>

#include "engine/io/Log.h"

namespace frontend {

namespace {
int mixVolume(float v) {
    // Adding 0.5 rounds to the nearest step: with a maximum of 128, 0.7 gives 89.6 + 0.5, cut to
    // 90.
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}
}  // namespace

SdlMixerAudio::SdlMixerAudio(bool openDevice) {
    if (!openDevice) return;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            engine::log::warning(std::string("no audio device, playing silent: ") + SDL_GetError());
            return;
        }
        // Remembered so that the destructor shuts the audio subsystem down only if it was started
        // here, even when opening the mixer fails.
        initedAudio_ = true;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        engine::log::warning(std::string("no audio device, playing silent: ") + Mix_GetError());
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kEffectChannels + kLoopChannels);
    // The first channels are left out of "any free channel", so only loops land there.
    Mix_ReserveChannels(kLoopChannels);
}

SdlMixerAudio::~SdlMixerAudio() {
    if (open_) {
        // Playback stops before the chunks it reads are freed, and they are freed before the mixer
        // closes.
        Mix_HaltChannel(-1);
        for (auto& [file, c] : chunks_) Mix_FreeChunk(c);
        Mix_CloseAudio();
    }
    if (initedAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerAudio::chunk(const std::filesystem::path& file) {
    std::string key = file.string();
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(key.c_str());
    if (!c) engine::log::warning("sound '" + key + "' did not load: " + Mix_GetError());
    chunks_[key] = c;  // a failure is kept too, so it is logged once
    return c;
}

int SdlMixerAudio::freeChannel(bool loop) const {
    // A loop tries channels 0 and 1, then falls back to the effect channels 2 to 17. Effects start
    // at 2, so they leave the first two alone; -1 means all are busy.
    if (loop) {
        for (int ch = 0; ch < kLoopChannels; ++ch)
            if (!Mix_Playing(ch)) return ch;
    }
    for (int ch = kLoopChannels; ch < kLoopChannels + kEffectChannels; ++ch)
        if (!Mix_Playing(ch)) return ch;
    return -1;
}

engine::VoiceId SdlMixerAudio::play(const engine::AudioClip& clip, bool loop, float volume) {
    Voice v;
    Mix_Chunk* c = open_ && clip.file ? chunk(*clip.file) : nullptr;
    int ch = c ? freeChannel(loop) : -1;
    if (ch >= 0 && Mix_PlayChannel(ch, c, loop ? -1 : 0) == ch) {
        // A mixer channel keeps its last volume, so it is set again for each voice.
        Mix_Volume(ch, mixVolume(volume));
        v.channel = ch;
    } else {
        // No device, no file, or every channel busy: the voice keeps time without sound.
        v.silent = silent_.play(clip, loop, volume);
        if (v.silent == engine::kNoVoice) return engine::kNoVoice;
    }
    engine::VoiceId id = next_++;
    if (v.channel >= 0) {
        // The channel may still be listed under a voice that ended since the last update();
        // dropping that entry leaves one voice per channel.
        if (engine::VoiceId old = owner_[static_cast<std::size_t>(v.channel)]) voices_.erase(old);
        owner_[static_cast<std::size_t>(v.channel)] = id;
    }
    voices_[id] = v;
    return id;
}

void SdlMixerAudio::stop(engine::VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (it->second.channel >= 0) {
        Mix_HaltChannel(it->second.channel);
        owner_[static_cast<std::size_t>(it->second.channel)] = engine::kNoVoice;
    } else {
        silent_.stop(it->second.silent);
    }
    voices_.erase(it);
}

bool SdlMixerAudio::isPlaying(engine::VoiceId voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    const Voice& v = it->second;
    // A busy channel alone proves nothing, as it may be playing a later voice.
    if (v.channel >= 0) return owner_[static_cast<std::size_t>(v.channel)] == voice && Mix_Playing(v.channel);
    return silent_.isPlaying(v.silent);
}

void SdlMixerAudio::setVolume(engine::VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    if (it->second.channel >= 0)
        Mix_Volume(it->second.channel, mixVolume(volume));
    else
        silent_.setVolume(it->second.silent, volume);
}

void SdlMixerAudio::update(double dtReal) {
    // Time advances first, so silent voices ending in this step are dropped in the pass below.
    silent_.update(dtReal);
    // Forget voices that ended, so the table does not grow with every effect played.
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (!isPlaying(it->first))
            it = voices_.erase(it);
        else
            ++it;
    }
}

}  // namespace frontend
