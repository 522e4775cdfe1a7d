/*
 * Turns two kinds of JSON text resources into ad units and level definitions. Both constructors
 * end with a loader function and a source of the current level number, so parsing only ever sees
 * text. A level passes through parsing, the number checks, the playability check and the side
 * filter in that order, and the first failure throws. loadLevel catches what those steps throw and
 * logs it, so a caller learns only that there is no definition and must look in the log for the
 * reason.
 */
#include "game/level/Config.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"

namespace {

// A definition that cannot be played; what() names the field and its value.
class BadDefinition : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The value as the text shows it; lists and objects only by kind (writing them out could go deep).
std::string shown(const nlohmann::json& value) {
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    return value.dump();
}

[[noreturn]] void bad(const char* key, const std::string& value, const std::string& why) {
    throw BadDefinition(std::string("\"") + key + "\" is " + value + ": " + why);
}

// A whole number in the 32-bit range; an absent key stays as it is. Throws BadDefinition otherwise.
void readNumber(const nlohmann::json& j, const char* key, std::int32_t& out) {
    // A JSON null counts as absent, so the field keeps its default of 0. For both counts and the
    // interval, checkPlayable then refuses that 0.
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    // The test is on how the number is written: 8 passes, while 8.0 is parsed as a floating-point
    // value and refused even though it is whole.
    if (!it->is_number_integer()) bad(key, shown(*it), "not a whole number");
    // Unsigned and signed both compare right against the 32-bit limits without wrapping first.
    const bool inRange = it->is_number_unsigned()
                             ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                             : it->get<std::int64_t>() >= INT32_MIN && it->get<std::int64_t>() <= INT32_MAX;
    if (!inRange) bad(key, shown(*it), "outside the 32-bit range");
    // Reading an unsigned value as signed 64-bit cannot wrap here, because the range check has
    // already limited it to INT32_MAX.
    out = static_cast<std::int32_t>(it->get<std::int64_t>());
}

// The numbers of a level that can be won and lost: at least one airplane must land, no more must land
// than come, and they come one after another.
void checkPlayable(const nlohmann::json& j, const RootLevel& level) {
    // With count_start 8, a count_complete of 6 or 8 passes and 9 is refused. Both lower limits
    // are tested first, so the comparison below deals only with positive counts.
    if (level.count_start < 1) bad("count_start", std::to_string(level.count_start), "at least 1 airplane must come");
    if (level.count_complete < 1)
        bad("count_complete", std::to_string(level.count_complete), "at least 1 landing must win the level");
    if (level.count_complete > level.count_start)
        bad("count_complete", std::to_string(level.count_complete),
            "more landings than the " + std::to_string(level.count_start) + " airplanes of \"count_start\"");
    // The key is looked up again because an absent interval and a written 0 both leave time_spawn
    // at 0; this way the log can say "missing" for the first and show the value for the second.
    if (auto it = j.find("time_spawn"); it == j.end() || it->is_null())
        bad("time_spawn", "missing", "airplanes need a spawn interval of at least 1 second");
    if (level.time_spawn < 1)
        bad("time_spawn", std::to_string(level.time_spawn), "airplanes need a spawn interval of at least 1 second");
}

}  // namespace

Config::Config(engine::Resources& resources, LevelSource currentLevel)
    : Config([&resources](std::string_view path) { return resources.loadText(path); }, std::move(currentLevel)) {}

Config::Config(TextLoader loader, LevelSource currentLevel)
    : loader_(std::move(loader)), currentLevel_(std::move(currentLevel)) {}

void Config::init() {
    // The units are stored before the signal is raised, so a listener already finds them, or finds
    // none if loading failed.
    adUnits = LoadAdUnits();
    onInit_.raise();
}

std::optional<AdUnits> Config::LoadAdUnits() const {
    const std::optional<std::string> text = loader_(kAdUnitsPath);
    if (!text) {
        engine::log::warning(std::string("Config: no \"") + kAdUnitsPath + "\" text");
        return std::nullopt;
    }
    // Malformed JSON makes parse throw; that, and a std::exception out of fromJson, ends as one
    // error line and no ad units, so init still goes on to signal.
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
    // Absent text gives none without a log line, unlike the failures below, so reporting a missing
    // level is up to the caller.
    if (!text) return std::nullopt;
    try {
        const nlohmann::json j = nlohmann::json::parse(*text);
        // A plain invalid_argument rather than BadDefinition, so it is reported by the second
        // handler as text that cannot be read, not as a bad field.
        if (!j.is_object()) throw std::invalid_argument("the definition is not one JSON object");
        RootLevel level;
        readNumber(j, "level", level.level);
        readNumber(j, "count_start", level.count_start);
        readNumber(j, "count_complete", level.count_complete);
        readNumber(j, "time_spawn", level.time_spawn);
        checkPlayable(j, level);
        // A side that is not an integer refuses the whole definition, while an integer outside 1
        // to 4 is only skipped: [1, 7, 3] gives 1 and 3 with a warning. A list holding nothing but
        // skipped sides ends up empty, which means every side. Repeated sides are kept.
        if (auto it = j.find("direction"); it != j.end() && !it->is_null()) {
            if (!it->is_array()) bad("direction", shown(*it), "not a list");
            for (const auto& side : *it) {
                if (!side.is_number_integer()) bad("direction", shown(side), "not a side number (1 to 4)");
                const auto value = side.get<std::int64_t>();
                if (value < 1 || value > 4) {
                    engine::log::warning(path + ": side " + std::to_string(value) + " is not 1 to 4; left out");
                    continue;
                }
                level.direction.push_back(static_cast<std::int32_t>(value));
            }
        }
        return level;
    } catch (const BadDefinition& e) {
        // BadDefinition is itself a std::exception, so its handler has to stay ahead of the
        // general one or its more exact message would be lost.
        engine::log::error(path + ": bad definition of level " + std::to_string(id) + ": " + e.what());
        return std::nullopt;
    } catch (const std::exception& e) {
        engine::log::error(path + ": the definition of level " + std::to_string(id) + " cannot be read: " + e.what());
        return std::nullopt;
    }
}

bool Config::checkLevel() const {
    // An empty level source answers false instead of being called. The definition is loaded in
    // full and thrown away, so a bad one also writes its error line here.
    return currentLevel_ && loadLevel(currentLevel_()).has_value();
}
