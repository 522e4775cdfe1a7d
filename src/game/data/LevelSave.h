#pragma once
// Per-level flags kept in the saved profile. The profile carries the map of them so that the saved form
// stays complete, although play never adds an entry.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/data/SavedJson.h"

class LevelSave {
public:
    explicit LevelSave(std::int32_t levelNumber = 0) : id(levelNumber) {}

    std::int32_t id;
    bool show = false;
    bool win = false;

    friend bool operator==(const LevelSave&, const LevelSave&) = default;
};

// Level number -> its flags.
using LevelsSaveMap = std::map<std::int32_t, std::vector<LevelSave>>;

// Saved form: {"id": number, "show": bool, "win": bool}. Members missing from the text keep their defaults.
template <class BasicJsonType>
void to_json(BasicJsonType& j, const LevelSave& s) {
    j = BasicJsonType::object();
    j["id"] = s.id;
    j["show"] = s.show;
    j["win"] = s.win;
}

template <class BasicJsonType>
void from_json(const BasicJsonType& j, LevelSave& s) {
    saved_json::requireObject(j, "LevelSave");
    if (auto it = j.find("id"); it != j.end()) s.id = saved_json::int32(*it, "id");
    if (auto it = j.find("show"); it != j.end()) s.show = it->template get<bool>();
    if (auto it = j.find("win"); it != j.end()) s.win = it->template get<bool>();
}

// The map's saved form: {} when empty, otherwise an array of {"Key": level, "Value": [LevelSave...]}.
// Reading also takes an object keyed by the level number in decimal, the other common form of such a map.
template <class BasicJsonType>
BasicJsonType levelsSaveToJson(const LevelsSaveMap& map) {
    if (map.empty()) return BasicJsonType::object();
    BasicJsonType out = BasicJsonType::array();
    for (const auto& [level, saves] : map) {
        BasicJsonType entry = BasicJsonType::object();
        entry["Key"] = level;
        entry["Value"] = BasicJsonType::array();
        for (const LevelSave& s : saves) entry["Value"].push_back(BasicJsonType(s));
        out.push_back(std::move(entry));
    }
    return out;
}

template <class BasicJsonType>
LevelsSaveMap levelsSaveFromJson(const BasicJsonType& j) {
    LevelsSaveMap map;
    if (j.is_null()) return map;
    if (j.is_array()) {
        for (const auto& entry : j) {
            saved_json::requireObject(entry, "levelsSave entry");
            const std::int32_t level = saved_json::int32(entry.at("Key"), "Key");
            auto value = entry.find("Value");
            map[level] = (value == entry.end() || value->is_null()) ? std::vector<LevelSave>{}
                                                                    : value->template get<std::vector<LevelSave>>();
        }
        return map;
    }
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::size_t used = 0;
            const int level = std::stoi(it.key(), &used);
            if (used != it.key().size())
                throw std::invalid_argument("levelsSave key is not a level number: " + it.key());
            map[level] =
                it.value().is_null() ? std::vector<LevelSave>{} : it.value().template get<std::vector<LevelSave>>();
        }
        return map;
    }
    throw std::invalid_argument("levelsSave is neither an array nor an object");
}
