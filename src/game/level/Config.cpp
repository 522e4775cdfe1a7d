#include "game/level/Config.h"

#include <nlohmann/json.hpp>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"

namespace {

// Throws nlohmann's type_error for a value of the wrong kind.
void readNumber(const nlohmann::json& j, const char* key, std::int32_t& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_number_integer()) throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number");
    out = it->get<std::int32_t>();
}

}  // namespace

Config::Config(engine::Resources& resources, LevelSource currentLevel)
    : Config([&resources](std::string_view path) { return resources.loadText(path); }, std::move(currentLevel)) {}

Config::Config(TextLoader loader, LevelSource currentLevel)
    : loader_(std::move(loader)), currentLevel_(std::move(currentLevel)) {}

void Config::init() {
    adUnits = LoadAdUnits();
    onInit_.raise();
}

std::optional<AdUnits> Config::LoadAdUnits() const {
    const std::optional<std::string> text = loader_(kAdUnitsPath);
    if (!text) {
        engine::log::warning(std::string("Config: no \"") + kAdUnitsPath + "\" text");
        return std::nullopt;
    }
    try {
        return AdUnits::fromJson(nlohmann::json::parse(*text));
    } catch (const std::exception& e) {
        engine::log::error(std::string("Config: \"") + kAdUnitsPath + "\" cannot be read: " + e.what());
        return std::nullopt;
    }
}

std::string Config::levelPath(std::int32_t id) {
    return kLevelPathPrefix + std::to_string(id);
}

std::optional<RootLevel> Config::loadLevel(std::int32_t id) const {
    const std::string path = levelPath(id);
    const std::optional<std::string> text = loader_(path);
    if (!text) return std::nullopt;
    try {
        const nlohmann::json j = nlohmann::json::parse(*text);
        if (!j.is_object()) throw std::invalid_argument("the definition is not one JSON object");
        RootLevel level;
        readNumber(j, "level", level.level);
        readNumber(j, "count_start", level.count_start);
        readNumber(j, "count_complete", level.count_complete);
        readNumber(j, "time_spawn", level.time_spawn);
        if (auto it = j.find("direction"); it != j.end() && !it->is_null()) {
            if (!it->is_array()) throw std::invalid_argument("\"direction\" is not a list");
            for (const auto& side : *it) {
                if (!side.is_number_integer()) throw std::invalid_argument("\"direction\" holds a non-number");
                const auto value = side.get<std::int64_t>();
                if (value < 1 || value > 4) {
                    engine::log::warning(path + ": side " + std::to_string(value) + " is not 1 to 4; left out");
                    continue;
                }
                level.direction.push_back(static_cast<std::int32_t>(value));
            }
        }
        return level;
    } catch (const std::exception& e) {
        engine::log::error(path + " cannot be read: " + e.what());
        return std::nullopt;
    }
}

bool Config::checkLevel() const {
    return currentLevel_ && loadLevel(currentLevel_()).has_value();
}
