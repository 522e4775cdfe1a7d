#pragma once
// A half line in world space: where it starts and the way it points.

#include "engine/math/Math.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    [[nodiscard]] Vec3 at(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
