#pragma once
// What each object of the field looks like from above: the picture its SpriteRenderer names, laid flat and
// turned with the object's heading. Every stored object that is drawn carries one; an object without one
// is not drawn here (cameras, the ground, empty holders). Airplanes are known by their registered type
// name only ("PathMover"), never by the game's types, so the front end stays on the engine.

#include <optional>
#include <string>

#include "engine/math/Math.h"

namespace engine {
class GameObject;
}

namespace frontend {

// The draw orders of the field: the stored objects' SpriteRenderer sortingOrders use these values, and the
// front end's own layers (paths, halos, explosions) sit between them.
namespace order {
inline constexpr int kFieldEdge = -10;
inline constexpr int kRunway = 0;
inline constexpr int kNoLandingZone = 5;
inline constexpr int kObstacle = 10;
inline constexpr int kPath = 15;
inline constexpr int kHalo = 25;
inline constexpr int kAirplane = 30;
inline constexpr int kExplosion = 40;
}  // namespace order

struct WorldPicture {
    // A picture resource path; empty fills the rectangle with `color`.
    std::string sprite;
    engine::Vec3 center;
    // Unit vectors in the horizontal plane: the picture's right and its top.
    engine::Vec3 right{1, 0, 0};
    engine::Vec3 forward{0, 0, 1};
    // World units along right and forward, scale included.
    engine::Vec2 size{1, 1};
    engine::Color color = engine::Color::white();
    int order = 0;
    bool airplane = false;
};

// The picture of one object, or nothing when it carries no enabled SpriteRenderer.
[[nodiscard]] std::optional<WorldPicture> pictureFor(const engine::GameObject& object);

// Whether the object is an airplane in flight (it carries the game's path mover).
[[nodiscard]] bool isAirplane(const engine::GameObject& object);

// The radius within which another airplane touches this one: its largest sphere collider, scale included.
[[nodiscard]] float touchRadius(const engine::GameObject& airplane);

}  // namespace frontend
