#pragma once
// The saved form of the user profile: what the profile store writes to and reads from the save storage.
//
// options, reffererInfo and levelsSave are shared with UserData, not copied: after a load or a save both
// hold the very same objects, so a change made through either is the one that is saved next.

#include <cstdint>
#include <memory>

#include "game/analytics/ReffererInfo.h"
#include "game/data/LevelSave.h"
#include "game/data/OptionsGame.h"
#include "game/data/SavedJson.h"

class UserProfileCordova {
public:
    std::int32_t level = 0;
    std::int32_t stage = 0;  // nothing sets it, so it stays 0; it is part of the saved form all the same
    std::shared_ptr<LevelsSaveMap> levelsSave = std::make_shared<LevelsSaveMap>();
    std::shared_ptr<OptionsGame> options;        // none until filled from UserData or from a saved text
    std::shared_ptr<ReffererInfo> reffererInfo;  // likewise
};

// Saved form, members in this order: "level", "stage", "levelsSave", "options", "reffererInfo". An absent
// options or reffererInfo is written as null. Members missing from the text keep the constructor's values,
// so a text without "options" reads back with no options at all; the profile store treats that as damage.
// Numbers outside 32 bits, fractions, and arrays where a record belongs are damage too: reading throws.
template <class BasicJsonType>
void to_json(BasicJsonType& j, const UserProfileCordova& p) {
    j = BasicJsonType::object();
    j["level"] = p.level;
    j["stage"] = p.stage;
    j["levelsSave"] = p.levelsSave ? levelsSaveToJson<BasicJsonType>(*p.levelsSave) : BasicJsonType(nullptr);
    j["options"] = p.options ? BasicJsonType(*p.options) : BasicJsonType(nullptr);
    j["reffererInfo"] = p.reffererInfo ? BasicJsonType(*p.reffererInfo) : BasicJsonType(nullptr);
}

template <class BasicJsonType>
void from_json(const BasicJsonType& j, UserProfileCordova& p) {
    saved_json::requireObject(j, "profile");
    if (auto it = j.find("level"); it != j.end()) p.level = saved_json::int32(*it, "level");
    if (auto it = j.find("stage"); it != j.end()) p.stage = saved_json::int32(*it, "stage");
    if (auto it = j.find("levelsSave"); it != j.end()) {
        p.levelsSave = std::make_shared<LevelsSaveMap>(levelsSaveFromJson(*it));
    }
    if (auto it = j.find("options"); it != j.end()) {
        p.options = it->is_null() ? nullptr : std::make_shared<OptionsGame>(it->template get<OptionsGame>());
    }
    if (auto it = j.find("reffererInfo"); it != j.end()) {
        p.reffererInfo = it->is_null() ? nullptr : std::make_shared<ReffererInfo>(it->template get<ReffererInfo>());
    }
}
