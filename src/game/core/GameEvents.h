#pragma once
// Event types of the game. Senders and listeners use these constants, never the texts themselves; some
// texts are spelled oddly on purpose ("musiceSwitch", "ONNOTHANKS"): they are the names on the wire.

#include <string_view>

class GameEvents {
public:
    static constexpr std::string_view ENEMY_DIE = "EnemyDie";
    static constexpr std::string_view HERO_DIE = "HeroDie";
    static constexpr std::string_view PLANE_CRASH = "PlaneCrash";
    static constexpr std::string_view CLOSE_PANEL = "ClosePanel";
    static constexpr std::string_view CONTINUE = "Continue";
    static constexpr std::string_view NEXT_STAGE = "NextStage";
    static constexpr std::string_view WIN_STAGE = "WinStage";
    static constexpr std::string_view LEVEL_PLAY = "LevelPlay";
    static constexpr std::string_view LEVEL_STOP = "LevelStop";
    static constexpr std::string_view HIDE_UI = "hideUI";
    static constexpr std::string_view SHOW_UI = "showUI";
    static constexpr std::string_view MUSIC_SWITCH = "musiceSwitch";
    static constexpr std::string_view SOUND_SWITCH = "soundSwitch";
    static constexpr std::string_view ONNOTHNAKS = "ONNOTHANKS";
    static constexpr std::string_view LOOSE_LEVEL = "LooseLevel";
    static constexpr std::string_view LOADNEXTLEVEL = "Loadnextlevel";
};
