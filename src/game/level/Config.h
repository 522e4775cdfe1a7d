#pragma once
// The configuration module: the ad units, read once at start-up, and the level definitions, read anew
// on every request (nothing is cached, so a changed text is seen at the next level start).
//
// A level definition is the text resource "config/Levels/Level" + number, one JSON object:
//   {"level": 3, "count_start": 8, "count_complete": 6, "time_spawn": 4, "direction": [1, 3]}
// "level" is informative and may be absent (0); an absent or empty "direction" means every side. A
// definition is refused (none, with an error line naming the level, the field and its value) when it is
// not JSON or not an object, when a number is not a whole number in the 32-bit range, or when the level
// could never end: "count_start" and "count_complete" must be at least 1 with count_complete <=
// count_start, and "time_spawn" must be present and at least 1 second. Sides outside 1..4 are dropped
// with a warning.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ads/AdUnits.h"
#include "game/core/Imodule.h"
#include "game/core/Notification.h"

namespace engine {
class Resources;
}

// One level's definition.
struct RootLevel {
    std::int32_t level = 0;  // informative only
    std::int32_t count_start = 0;
    std::int32_t count_complete = 0;
    std::int32_t time_spawn = 0;
    std::vector<std::int32_t> direction;  // sides 1..4 airplanes may enter from; empty: all four

    friend bool operator==(const RootLevel&, const RootLevel&) = default;
};

class Config : public Imodule {
public:
    static constexpr const char* kAdUnitsPath = "config/adunits";
    static constexpr const char* kLevelPathPrefix = "config/Levels/Level";

    // The text of a resource path, or none when there is no such text.
    using TextLoader = std::function<std::optional<std::string>(std::string_view path)>;
    // The profile's current level (UserData.level).
    using LevelSource = std::function<std::int32_t()>;

    // The resources must outlive the module.
    Config(engine::Resources& resources, LevelSource currentLevel);
    Config(TextLoader loader, LevelSource currentLevel);

    std::optional<AdUnits> adUnits;

    Notification<>& OnInit() override { return onInit_; }
    // Reads the ad units and signals at once, also when they are missing.
    void init() override;

    [[nodiscard]] std::optional<AdUnits> LoadAdUnits() const;
    [[nodiscard]] std::optional<RootLevel> loadLevel(std::int32_t id) const;
    [[nodiscard]] bool checkLevel() const;

    [[nodiscard]] static std::string levelPath(std::int32_t id);

private:
    TextLoader loader_;
    LevelSource currentLevel_;
    Notification<> onInit_;
};
