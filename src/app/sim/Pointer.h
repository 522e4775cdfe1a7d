#pragma once
// The simulator's finger: presses, moves and releases fed to the engine's input between frames, at
// screen points worked out from world points through the main camera, or from user-interface rects.

#include <optional>

#include "engine/math/Math.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace sim {

class Pointer {
public:
    explicit Pointer(engine::Engine& engine) : engine_(engine) {}

    // Where the camera shows a world point; none without a main camera.
    [[nodiscard]] std::optional<engine::Vec2> screenOf(const engine::Vec3& world) const;
    // A screen point whose ray meets the scene straight above or below (x, z): under a perspective
    // camera a ray that ends on something raised would otherwise draw the point beside the spot.
    [[nodiscard]] std::optional<engine::Vec2> screenOverSpot(float x, float z, float heightGuess) const;
    // The object of the collider the pointer's ray meets first at a screen point.
    [[nodiscard]] engine::GameObject* worldObjectAt(engine::Vec2 screen) const;
    // Whether a press there would land on the user interface's buttons rather than the field.
    [[nodiscard]] bool overUi(engine::Vec2 screen) const;
    // Where to press to take hold of a world object: where the camera shows it, when a press there meets
    // its own collider first and no button of the interface; none otherwise.
    [[nodiscard]] std::optional<engine::Vec2> pressPointOn(const engine::GameObject& object) const;
    // The centre of a user-interface object's screen rect.
    [[nodiscard]] static std::optional<engine::Vec2> centreOf(const engine::GameObject& uiObject);

    void down(engine::Vec2 screen);
    void move(engine::Vec2 screen);
    void up(engine::Vec2 screen);
    [[nodiscard]] bool held() const { return held_; }
    [[nodiscard]] engine::Vec2 position() const { return position_; }

private:
    engine::Engine& engine_;
    bool held_ = false;
    engine::Vec2 position_{};
};

}  // namespace sim
