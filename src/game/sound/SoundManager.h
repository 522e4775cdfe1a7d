#pragma once
// Music and sound effects of the game, and the player's two switches (music on/off, sounds on/off).
//
// Effects play on a pool of channels taken in rotation among the free ones; one clip name may sound at
// most maxSimlutSfxOfOneType + 1 times at once. Music has a source of its own, and effects that must not
// repeat within half a second have another. Both are the first and second AudioSource on the manager's
// object, authored in the scene together with the clip lists.
//
// The switches are mirrored into the preference store ("IsPlayMusic", "IsPlaySnd") on every change and
// read from there at creation, before the profile applies its saved options through ISoundSwitches.
// Creation starts nothing; before the first frame the music source starts its scene track when music is
// on, so the scene's theme is heard from the moment the scene is up.
//
// The manager tells the hub about itself (GameManager::_soundManager) in its creation hook, again before
// its first frame in case the hub was built later in the same scene, and takes itself back out when it
// is destroyed, so the hub never holds a manager of a scene that is gone.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "game/data/ISoundSwitches.h"

class SoundManager : public engine::Component, public ISoundSwitches {
public:
    static constexpr const char* kObjectName = "SoundManager";
    static constexpr const char* kMusicKey = "IsPlayMusic";
    static constexpr const char* kSoundKey = "IsPlaySnd";
    // How long playSoundOnce stays quiet after it played.
    static constexpr double kOnceCooldown = 0.5;
    // playSound never looks at more channels than this, whatever the pool's size.
    static constexpr int kMaxProbes = 16;

    static constexpr const char* BULLET_FROST_SHOT = "sfx_frost_shot";
    static constexpr const char* BULLET_SHOT = "sfx_shot";
    static constexpr const char* BAMBOOK_BREAK = "sfx_bamboo_break";
    static constexpr const char* SOUND_BUTTON_DEFAULT = "sfx_button";
    static constexpr const char* CHARACTER_APPEARED = "sfx_character_appeared";
    static constexpr const char* WINDOW_OPEN = "sfx_window";
    static constexpr const char* WINDOW_CLOSE = "sfx_window";
    static constexpr const char* ENERGY = "sfx_energy";
    static constexpr const char* SPRINGBOARD = "sfx_springboard";
    static constexpr const char* BULLET_LAZER = "laser_gun";
    static constexpr const char* WIN_LEVEL_PANEL = "sfx_levelwin";
    static constexpr const char* LEVEL_BUTTON = "sfx_level_button";
    static constexpr const char* GATE = "sfx_gate";
    static constexpr const char* PORTAL = "sfx_portal";
    static constexpr const char* COIN_GET = "sfx_coin_get";
    static constexpr const char* COINS_LEVEL = "sfx_coins_level";
    static constexpr const char* CHARACTER_CANNOT = "sfx_character_cannon";
    static constexpr const char* GET_KEY = "sfx_get_key";
    static constexpr const char* MONSTER_FREEZ = "sfx_monster_freeze";
    static constexpr const char* MONSTER_FIRE = "sfx_monster_fire";
    static constexpr const char* MONSTER_DAMAGE = "sfx_monster_damage";
    static constexpr const char* MINE_EXP = "sfx_mine_exp";
    static constexpr const char* FIRE_BULLET = "sfx_firethrower";
    static constexpr const char* LOOTBOX_OPEN = "sfx_lootbox_open";
    static constexpr const char* SOUND_COMICS_FRAME = "sfx_soundComicsFrame";
    static constexpr const char* MUSIC_LOBBY = "lobby_theme";
    static constexpr const char* WRONG = "sfx_wrong";
    static constexpr const char* RIGHT = "sfx_right";
    static constexpr const char* SWITCH = "sfx_switch";

    bool _isPlayMusic = true;
    bool _isPlaySound = true;
    // Scene data: lists of sound ids, resolved to clips when the scene is read.
    std::vector<engine::AudioClip> musics;
    std::vector<engine::AudioClip> sounds;
    int numberOfChannels = 16;
    std::vector<engine::Ref<engine::AudioSource>> channels;
    int channelIndex = 0;
    engine::Ref<engine::AudioSource> _musicSource;
    engine::Ref<engine::AudioSource> _soundSource;
    std::string _activeMusic;
    // Game time of the last playSoundOnce per key. Kept in double: a float would lose the half-second
    // resolution after a few days of play time.
    std::map<std::string, double, std::less<>> _playSound;
    int maxSimlutSfxOfOneType = 4;
    std::map<std::string, int, std::less<>> currentlyPlayingCount;

    [[nodiscard]] bool IsPlayMusic() const { return _isPlayMusic; }
    void IsPlayMusic(bool value);
    [[nodiscard]] bool IsPlaySound() const { return _isPlaySound; }
    void IsPlaySound(bool value);

    // The channel that was started, or nullptr when nothing was (sounds off, the clip at its limit,
    // every probed channel busy).
    engine::AudioSource* playSound(std::string_view sound);
    void playMusic(std::string_view music);
    void playSoundOnce(std::string_view sound);
    [[nodiscard]] bool checkAvailability(std::string_view param1) const;
    void switchMusic();
    void switchSound();
    void ClearCurrentSound();

    // ISoundSwitches: the profile's saved options go through the same setters as the player's taps.
    void setPlayMusic(bool on) override { IsPlayMusic(on); }
    void setPlaySound(bool on) override { IsPlaySound(on); }

    // Fields: "musics", "sounds" (lists of sound ids), "numberOfChannels", "maxSimlutSfxOfOneType".
    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    engine::Routine decrementPlayCountInFuture(engine::AudioClip clip);
    [[nodiscard]] const engine::AudioClip* findClip(const std::vector<engine::AudioClip>& list,
                                                    std::string_view name) const;
    void registerWithHub();
    void savePreferences();
};
