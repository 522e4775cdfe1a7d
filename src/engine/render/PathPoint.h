#pragma once
// One point of a flight path: queued by the airplane's mover and drawn by the path line's ribbon.

#include <cstdint>

#include "engine/math/Math.h"

namespace engine {

struct PathPoint {
    Vec3 position;
    // Ribbon width at this point, in world units.
    float width = 0.0f;
    Color color;
    // Number of steps that smooth the ribbon's corner at this point.
    std::int32_t rounded = 0;
};

}  // namespace engine
