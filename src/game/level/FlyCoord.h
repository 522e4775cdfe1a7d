#pragma once
// Where one airplane is placed when it is spawned, and the point it heads for until the player draws a
// path for it. Both lie in the ground plane (y = 0).

#include "engine/math/Math.h"

struct FlyCoord {
    engine::Vec3 to;
    engine::Vec3 from;
};
