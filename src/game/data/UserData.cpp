/*
 * Holds the player's progress and hands the saved sound options to the sound switches before
 * listeners of the init notification run.
 */
#include "game/data/UserData.h"

#include <limits>

#include "engine/io/Log.h"

UserData::UserData()
    : options(std::make_shared<OptionsGame>()),
      reffererInfo(std::make_shared<ReffererInfo>()),
      levelsSave(std::make_shared<LevelsSaveMap>()) {}

void UserData::init() {
    // The profile's options win over whatever the sound manager read from the preference store.
    if (soundSwitches_) {
        soundSwitches_->setPlayMusic(options->isPlayMusick);
        soundSwitches_->setPlaySound(options->isPlaySound);
    } else {
        engine::log::warning("UserData: no sound switches to apply the saved sound options to");
    }
    onInit_.raise();
}

void UserData::InitNewUser() {
    level = 1;
    if (isNewUser_) *isNewUser_ = true;
}

void UserData::nextLevel() {
    // At 2147483647 the level stays put, since one more would overflow the signed integer, yet
    // OnChangeLevel is still raised.
    if (level < std::numeric_limits<std::int32_t>::max()) ++level;
    OnChangeLevel.raise();
}
