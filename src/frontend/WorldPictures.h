#pragma once
// What each object of the field looks like from above. Scene files can say it with a SpriteRenderer; the
// game's own objects that carry none are recognised by their role (the component types and tags the game
// gives them), so a scene authored before any art existed still shows a runway, zones, obstacles and
// airplanes. The front end knows the roles only by their registered type names, never by the game's types.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/Math.h"

namespace engine {
class GameObject;
}

namespace frontend {

// Draw orders of the roles; a SpriteRenderer's sortingOrder lives on the same scale.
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

// Whether a picture resource exists; lets the airplane kinds fall back to the first kind's drawing.
using PictureExists = std::function<bool(std::string_view path)>;

// The picture of one object, or nothing when it is not drawn (cameras, the ground, empty holders).
[[nodiscard]] std::optional<WorldPicture> pictureFor(const engine::GameObject& object, const PictureExists& exists);

// The drawing of an airplane kind: "Airplane2" and "Airplane2(Clone)" -> "art/planes/airplane2" when that
// exists, else "art/planes/airplane1".
[[nodiscard]] std::string airplaneSprite(std::string_view objectName, const PictureExists& exists);

// Whether the object is an airplane in flight (it carries the game's path mover).
[[nodiscard]] bool isAirplane(const engine::GameObject& object);

// The radius within which another airplane touches this one: its largest sphere collider, scale included.
[[nodiscard]] float touchRadius(const engine::GameObject& airplane);

}  // namespace frontend
