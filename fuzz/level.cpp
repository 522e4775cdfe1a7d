// Fuzz target: a level definition read by Config.loadLevel from the text of its resource.
//
// Properties: the reader ends in a definition or in none (with its error line); a definition it gives can
// be played to an end: at least one airplane comes and at least one must land, no more must land than
// come, they come at least a second apart, and every side they may enter from is 1 to 4. Reading the same
// text again gives the same definition.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/level/Config.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Config config(
        [&text](std::string_view path) -> std::optional<std::string> {
            if (path == Config::levelPath(1)) return text;
            return std::nullopt;
        },
        [] { return 1; });

    const std::optional<RootLevel> level = config.loadLevel(1);
    fuzz::require(config.loadLevel(1) == level, "the same text gives the same definition");
    fuzz::require(config.checkLevel() == level.has_value(), "checkLevel says whether the level loads");
    if (!level) return 0;
    fuzz::require(level->count_start >= 1, "at least one airplane comes");
    fuzz::require(level->count_complete >= 1, "at least one landing wins the level");
    fuzz::require(level->count_complete <= level->count_start, "no more must land than come");
    fuzz::require(level->time_spawn >= 1, "airplanes come at least a second apart");
    for (const std::int32_t side : level->direction) fuzz::require(side >= 1 && side <= 4, "every side is 1 to 4");
    return 0;
}
