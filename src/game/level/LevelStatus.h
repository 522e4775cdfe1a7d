#pragma once
// The state of the level being played; the numbers are part of the saved and reported vocabulary.

#include <cstdint>

enum class LevelStatus : std::int32_t {
    LOAD = 0,
    PLAY = 1,
    WIN = 2,
    LOOSE = 3,
    PAUSE = 4,
};
