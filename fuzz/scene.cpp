// Fuzz target: a scene or stored-object file built through the component registry, with the game's
// components registered and the hub started as the game has it when a scene loads (support/GameHarness.h),
// then a few frames of Engine::tick: the first frames of play, then whole seconds, so that the delayed
// calls of the first second (the level's start, the first spawns) run too.
//
// Property: whatever the file holds, building it ends in objects or in logged errors, and a file that
// gives objects survives its first frames.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "support/FuzzScratch.h"
#include "support/FuzzSupport.h"
#include "support/GameHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    nlohmann::json file;
    try {
        file = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return 0;  // the resources give no document then
    }
    fuzz::GameHarness game(fuzz::FuzzScratch::fresh("scene"));
    if (!game.engine().instantiateJson(file, "scenes/Fuzz")) return 0;
    game.frames(5, 1.0 / 60.0);
    game.frames(3, 1.0);
    return 0;
}
