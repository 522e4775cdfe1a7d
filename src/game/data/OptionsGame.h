#pragma once
// The player's sound options, saved with the profile.

#include "game/data/SavedJson.h"

class OptionsGame {
public:
    bool isPlaySound = true;   // sound effects
    bool isPlayMusick = true;  // music; switched by the top panel like the sound effects

    friend bool operator==(const OptionsGame&, const OptionsGame&) = default;
};

// Saved form: {"isPlaySound": bool, "isPlayMusick": bool}. Members missing from the text keep their defaults.
template <class BasicJsonType>
void to_json(BasicJsonType& j, const OptionsGame& o) {
    j = BasicJsonType::object();
    j["isPlaySound"] = o.isPlaySound;
    j["isPlayMusick"] = o.isPlayMusick;
}

template <class BasicJsonType>
void from_json(const BasicJsonType& j, OptionsGame& o) {
    saved_json::requireObject(j, "options");
    if (auto it = j.find("isPlaySound"); it != j.end()) o.isPlaySound = it->template get<bool>();
    if (auto it = j.find("isPlayMusick"); it != j.end()) o.isPlayMusick = it->template get<bool>();
}
