/*
 * Projects world points to the screen and casts screen points back into the scene, and passes
 * presses, moves and releases to the engine's input. The world queries look up the main camera
 * afresh and use the engine's current screen size, so a point they return holds only for that
 * moment. pressPointOn chains the others: projection, then the ray back into the scene, then the
 * interface check. The queries leave the held flag and the last position alone; down, move and up
 * set the position.
 */
#include "app/sim/Pointer.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"

using engine::Vec2;
using engine::Vec3;

namespace sim {

std::optional<Vec2> Pointer::screenOf(const Vec3& world) const {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return std::nullopt;
    const Vec3 s = camera->worldToScreenPoint(world, engine_.screenWidth(), engine_.screenHeight());
    return Vec2{s.x, s.y};
}

std::optional<Vec2> Pointer::screenOverSpot(float x, float z, float heightGuess) const {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return std::nullopt;
    Vec3 aim{x, heightGuess, z};
    std::optional<Vec2> screen = screenOf(aim);
    // A few corrections by the miss on the ground plane; exact at once under an orthographic camera.
    for (int i = 0; i < 4 && screen; ++i) {
        const engine::Ray ray = camera->screenPointToRay(*screen, engine_.screenWidth(), engine_.screenHeight());
        const std::optional<engine::RaycastHit> hit = engine_.raycast(ray);
        if (!hit) break;
        const float dx = x - hit->point.x, dz = z - hit->point.z;
        if (std::hypot(dx, dz) < 0.02f) break;
        // The miss is added to the aim, not to the target: with x at 10 and a hit at 10.5, dx is
        // -0.5 and an aim of 10 moves to 9.5. The height comes from the hit, so the next
        // projection is made at the level the ray really met.
        aim = {aim.x + dx, hit->point.y, aim.z + dz};
        screen = screenOf(aim);
    }
    // This is the latest estimate even when a ray met nothing or the four corrections ran out, so
    // a value does not prove a hit within 0.02 of the spot. It is empty only without a main
    // camera.
    return screen;
}

engine::GameObject* Pointer::worldObjectAt(Vec2 screen) const {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return nullptr;
    const engine::Ray ray = camera->screenPointToRay(screen, engine_.screenWidth(), engine_.screenHeight());
    const std::optional<engine::RaycastHit> hit = engine_.raycast(ray);
    return hit && hit->collider ? &hit->collider->gameObject() : nullptr;
}

bool Pointer::overUi(Vec2 screen) const {
    // The object hit may be a plain child of a button, such as its label, so its parents are
    // searched up to the root.
    for (engine::GameObject* g = engine::UiEventSystem::raycast(engine_, screen); g; g = g->parent())
        if (g->getComponent<engine::UiButton>() || g->getComponent<engine::PointerTrigger>()) return true;
    return false;
}

std::optional<Vec2> Pointer::pressPointOn(const engine::GameObject& object) const {
    const std::optional<Vec2> press = screenOf(object.transform().position());
    // The object must be the very one that carries the collider hit first; a collider on one of
    // its children counts as a miss.
    if (!press || worldObjectAt(*press) != &object || overUi(*press)) return std::nullopt;
    return press;
}

std::optional<Vec2> Pointer::centreOf(const engine::GameObject& uiObject) {
    const std::optional<engine::UiBox> box = engine::uiScreenRect(uiObject);
    if (!box) return std::nullopt;
    return box->center();
}

void Pointer::down(Vec2 screen) {
    engine_.input().pointerDown(screen);
    held_ = true;
    position_ = screen;
}

void Pointer::move(Vec2 screen) {
    engine_.input().pointerMove(screen);
    position_ = screen;
}

void Pointer::up(Vec2 screen) {
    engine_.input().pointerUp(screen);
    held_ = false;
    position_ = screen;
}

}  // namespace sim
