#pragma once
// The game as a scene or stored-object file finds it: an engine over the packaged resources with every
// component of the game registered, and the hub started with its real modules over scripted outside
// services (ad network, analytics, advertising identifier, launcher, install referrer) in a data
// directory of its own. One per input, so that no input leaves anything behind for the next.
//
// How the game's outside services are installed before the hub starts is known here and nowhere else in
// the fuzz targets.

#include <filesystem>

#include "engine/core/Engine.h"

namespace fuzz {

class GameHarness {
public:
    explicit GameHarness(const std::filesystem::path& dataDirectory);
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    [[nodiscard]] engine::Engine& engine() { return engine_; }
    // `count` frames of `seconds` each.
    void frames(int count, double seconds);

private:
    engine::Engine engine_;
};

}  // namespace fuzz
