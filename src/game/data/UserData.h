#pragma once
// The player's profile in memory: level, sound options and the attribution record. A start-up module:
// by the time init() runs, the profile store has filled it from the saved profile or set up a new player;
// init() applies the saved sound options and signals.
//
// Wiring (done by the hub when it makes the modules):
//   userData.setSoundSwitches(soundManager);   // the scene's sound manager, an ISoundSwitches
//   userData.setNewUserFlag(&hub.isNewUser);   // what InitNewUser() sets
// Both are optional: without sound switches init() only signals (with a warning), without the flag
// InitNewUser() only resets the level.

#include <cstdint>
#include <memory>

#include "game/analytics/ReffererInfo.h"
#include "game/core/Imodule.h"
#include "game/core/Notification.h"
#include "game/data/ISoundSwitches.h"
#include "game/data/LevelSave.h"
#include "game/data/OptionsGame.h"

class UserData : public Imodule {
public:
    UserData();

    std::shared_ptr<OptionsGame> options;
    std::int32_t level = 1;
    Notification<> OnChangeLevel;  // raised after nextLevel() has advanced `level`
    Notification<> OnChangeStage;  // kept for stage changes; nothing raises it yet
    std::shared_ptr<ReffererInfo> reffererInfo;
    std::shared_ptr<LevelsSaveMap> levelsSave;

    Notification<>& OnInit() override { return onInit_; }
    void init() override;

    // The profile store found no saved profile: start at level 1 and remember that the player is new.
    void InitNewUser();
    // A level was won. Does not save: the caller saves through the profile store right after. The level
    // stops at the largest 32-bit value.
    void nextLevel();

    void setSoundSwitches(ISoundSwitches* switches) { soundSwitches_ = switches; }
    void setNewUserFlag(bool* isNewUser) { isNewUser_ = isNewUser; }

private:
    Notification<> onInit_;
    ISoundSwitches* soundSwitches_ = nullptr;
    bool* isNewUser_ = nullptr;
};
