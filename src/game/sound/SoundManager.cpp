/*
 * Plays effects on a pool of channels, plays music and cooldown-limited effects on two separate
 * sources, and keeps both switches in the preferences. readFields supplies the clip lists and
 * limits that awake needs to build the pool and the play counters, and start then begins the
 * music. playSound raises a clip's counter, and a routine lowers it again after the clip's length.
 * Clips are looked up by name, and an unknown name gives an empty clip.
 */
#include "game/sound/SoundManager.h"

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"

KESTREL_REGISTER_COMPONENT(SoundManager)

namespace {
// Gives one clip per id, in the same order. Later lookups compare the name held by the clip, not
// the id.
std::vector<engine::AudioClip> clipsOf(engine::Engine& e, const std::vector<std::string>& ids) {
    std::vector<engine::AudioClip> clips;
    clips.reserve(ids.size());
    for (const std::string& id : ids) clips.push_back(e.audioClip(id));
    return clips;
}
}  // namespace

void SoundManager::readFields(engine::FieldReader& reader) {
    std::vector<std::string> ids;
    // A field that is absent leaves the present list as it is instead of emptying it.
    if (reader.has("musics")) {
        reader.read("musics", ids);
        musics = clipsOf(engine::Engine::current(), ids);
    }
    if (reader.has("sounds")) {
        // The buffer is shared by both lists, so the music ids must be gone before the sounds are
        // read.
        ids.clear();
        reader.read("sounds", ids);
        sounds = clipsOf(engine::Engine::current(), ids);
    }
    reader.read("numberOfChannels", numberOfChannels);
    reader.read("maxSimlutSfxOfOneType", maxSimlutSfxOfOneType);
}

void SoundManager::awake() {
    std::vector<engine::AudioSource*> own = gameObject().getComponents<engine::AudioSource>();
    _musicSource = own.size() > 0 ? own[0] : nullptr;
    // With a single authored source this stays null, and playSoundOnce then plays nothing.
    _soundSource = own.size() > 1 ? own[1] : nullptr;
    if (!_musicSource) engine::log::warning("SoundManager: no audio source on its object, so no music");

    channels.clear();
    for (int i = 0; i < numberOfChannels; ++i) {
        // The engine's sources are flat (no distance roll-off, no Doppler), which is what effects want.
        engine::GameObject& channel = engine().createObject("Channel" + std::to_string(i), &gameObject());
        channels.emplace_back(&channel.addComponent<engine::AudioSource>());
    }

    // Clips that share a name share one counter. A name without an entry here is not limited by
    // playSound.
    for (const engine::AudioClip& clip : sounds) currentlyPlayingCount.emplace(clip.name, 0);

    engine::Preferences& prefs = engine().preferences();
    // On a first run the missing keys are written as 1, so both switches begin on. When read back,
    // a value other than 1 counts as off.
    if (!prefs.hasKey(kSoundKey)) prefs.setInt(kSoundKey, 1);
    if (!prefs.hasKey(kMusicKey)) prefs.setInt(kMusicKey, 1);
    _isPlaySound = prefs.getInt(kSoundKey) == 1;
    _isPlayMusic = prefs.getInt(kMusicKey) == 1;

    registerWithHub();
}

void SoundManager::start() {
    registerWithHub();
    // Music from the first frame: with the switch on, the music source plays the track the scene gave
    // it. Creation only read the switch; the profile's options may have started it since.
    if (engine::AudioSource* source = _musicSource.get(); source && _isPlayMusic && !source->isPlaying())
        source->play();
}

void SoundManager::onDestroy() {
    // The pointer is cleared only while it still names this manager, so a newer one that has
    // registered since is kept.
    if (GameManager* hub = GameManager::InstanceIfAlive(); hub && hub->_soundManager == this)
        hub->_soundManager = nullptr;
}

void SoundManager::registerWithHub() {
    // Only an existing hub: asking Instance() here could make a second hub while the scene's own one is
    // still being built.
    if (GameManager* hub = GameManager::InstanceIfAlive()) hub->_soundManager = this;
}

void SoundManager::savePreferences() {
    // The switches are the player's choice; a crash later in the session must not lose them.
    engine().preferences().save();
}

void SoundManager::IsPlayMusic(bool value) {
    _isPlayMusic = value;
    engine().preferences().setInt(kMusicKey, value ? 1 : 0);
    savePreferences();
    if (engine::AudioSource* source = _musicSource.get()) {
        if (value) {
            // Starts whatever clip the source holds, including one that playMusic chose while
            // music was off.
            source->play();
        } else {
            source->stop();
        }
    }
}

void SoundManager::IsPlaySound(bool value) {
    _isPlaySound = value;
    engine().preferences().setInt(kSoundKey, value ? 1 : 0);
    savePreferences();
    // Switching on starts the clip this source holds. Switching off lets effects already begun run
    // out, since the flag is tested when a new one is asked for.
    if (engine::AudioSource* source = _soundSource.get(); value && source) source->play();
}

const engine::AudioClip* SoundManager::findClip(const std::vector<engine::AudioClip>& list,
                                                std::string_view name) const {
    for (const engine::AudioClip& clip : list)
        if (clip.name == name) return &clip;
    return nullptr;
}

engine::AudioSource* SoundManager::playSound(std::string_view sound) {
    if (sound.empty() || !_isPlaySound) return nullptr;
    auto counted = currentlyPlayingCount.find(sound);
    // With a limit of 4, counts 0 to 4 pass, so five copies may sound and the sixth is refused.
    if (counted != currentlyPlayingCount.end() && counted->second > maxSimlutSfxOfOneType) return nullptr;
    const int count = static_cast<int>(channels.size());
    if (count == 0) return nullptr;
    // The index is a public field and the pool can be rebuilt smaller, so its range is checked
    // before use.
    if (channelIndex < 0 || channelIndex >= count) channelIndex = 0;

    int probes = 0;
    // Looks for a free channel from channelIndex onwards, wrapping at the end. With 16 channels,
    // index 14 and channels 14 and 15 busy, it stops at channel 0 after two probes. The sixteenth
    // busy probe gives up.
    while (true) {
        engine::AudioSource* candidate = channels[static_cast<std::size_t>(channelIndex)].get();
        if (!candidate || !candidate->isPlaying()) break;
        ++probes;
        channelIndex = (channelIndex + 1) % count;
        if (probes > kMaxProbes - 1) return nullptr;
    }
    if (probes >= numberOfChannels) return nullptr;
    engine::AudioSource* channel = channels[static_cast<std::size_t>(channelIndex)].get();
    // A channel object removed by someone else: the pool has a hole there, nothing can play on it.
    if (!channel) return nullptr;

    // Counted once a channel is certain, so a refused call leaves the counter alone.
    if (counted != currentlyPlayingCount.end()) ++counted->second;
    const engine::AudioClip* clip = findClip(sounds, sound);
    channel->setClip(clip ? *clip : engine::AudioClip{});
    channel->play();
    startRoutine(decrementPlayCountInFuture(clip ? *clip : engine::AudioClip{}));
    // The next search starts past the channel just used, which spreads effects over the pool.
    channelIndex = (channelIndex + 1) % count;
    return channel;
}

// The clip is taken by value because the routine outlives the call; a reference to the caller's
// temporary would dangle after the wait.
engine::Routine SoundManager::decrementPlayCountInFuture(engine::AudioClip clip) {
    // While game time is stopped the wait is skipped, so sounds played during a pause do not hold
    // their places until it ends.
    if (engine().time().timeScale > 0.0f) co_await engine::waitSeconds(clip.length);
    if (clip.name.empty()) co_return;
    // ClearCurrentSound may have zeroed the counter during the wait, so it is tested to keep it
    // from going negative.
    if (auto it = currentlyPlayingCount.find(clip.name); it != currentlyPlayingCount.end() && it->second > 0)
        --it->second;
}

void SoundManager::playMusic(std::string_view music) {
    engine::AudioSource* source = _musicSource.get();
    if (!source) return;
    // Asking again for the track that is playing must not restart it.
    if (music == _activeMusic && source->isPlaying()) return;
    _activeMusic = std::string(music);
    source->stop();
    const engine::AudioClip* clip = findClip(musics, music);
    source->setClip(clip ? *clip : engine::AudioClip{});
    // The clip is set even with music off, so that switching music on later starts this track.
    if (_isPlayMusic) source->play();
}

void SoundManager::playSoundOnce(std::string_view sound) {
    // The key is the manager's object name, not the sound, so a different sound asked for within
    // the cooldown is held back too.
    const std::string& key = gameObject().name();
    if (!_isPlaySound || !checkAvailability(key)) return;
    engine::AudioSource* source = _soundSource.get();
    if (!source) return;
    const engine::AudioClip* clip = findClip(sounds, sound);
    source->setClip(clip ? *clip : engine::AudioClip{});
    source->play();
    // Stamped after playing, so refused calls do not lengthen the cooldown.
    _playSound[key] = engine().time().time;
}

bool SoundManager::checkAvailability(std::string_view param1) const {
    auto it = _playSound.find(param1);
    // After a sound at 10.0, a call at 10.4 is refused and one at 10.5 passes. A key that has not
    // played yet passes at once.
    return it == _playSound.end() || it->second + kOnceCooldown <= engine().time().time;
}

void SoundManager::switchMusic() {
    // The switch is set and saved before the event goes out, so listeners that read it see the new
    // state.
    IsPlayMusic(!IsPlayMusic());
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::MUSIC_SWITCH, false);
}

void SoundManager::switchSound() {
    IsPlaySound(!IsPlaySound());
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::SOUND_SWITCH, false);
}

void SoundManager::ClearCurrentSound() {
    // The entries stay and the channels play on. Routines still waiting find zero and leave it.
    for (auto& [name, count] : currentlyPlayingCount) count = 0;
}
