/*
 * Builds a flat, top-down picture record for a field object and answers two questions about
 * airplanes. pictureFor() combines the object's world position, scale and flattened heading with
 * its sprite's settings, and takes the airplane flag from isAirplane(). Nothing is cached:
 * components and transform are read afresh on each call.
 */
#include "frontend/WorldPictures.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"

namespace frontend {

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kDefaultTouchRadius = 0.5f;

// A disabled component, or one waiting to be destroyed, does not count, so an object stops being
// an airplane as soon as its mover is switched off.
bool hasComponentNamed(const engine::GameObject& object, std::string_view type) {
    for (const auto& c : object.components())
        if (c && !c->isDestroyRequested() && c->enabled() && c->typeName() == type) return true;
    return false;
}

// The object's heading flattened onto the field; a picture must stay flat even if the object pitches.
void headingOf(const engine::GameObject& object, Vec3& right, Vec3& forward) {
    Vec3 f = object.transform().forward();
    f.y = 0;
    if (f.sqrMagnitude() < 1e-6f) {
        // Pointing straight up or down: the yaw is still in the Euler angles.
        float yaw = object.transform().eulerAngles().y * engine::kDeg2Rad;
        f = {std::sin(yaw), 0, std::cos(yaw)};
    }
    forward = f.normalized();
    // A quarter turn within the plane: forward (0, 0, 1) gives right (1, 0, 0), and forward (1, 0,
    // 0) gives (0, 0, -1).
    right = {forward.z, 0, -forward.x};
}

}  // namespace

bool isAirplane(const engine::GameObject& object) {
    return hasComponentNamed(object, "PathMover");
}

float touchRadius(const engine::GameObject& airplane) {
    std::vector<engine::SphereCollider*> spheres;
    airplane.getComponentsInChildren(spheres);
    float best = 0;
    for (auto* sphere : spheres) {
        Vec3 s = sphere->transform().lossyScale();
        // The largest axis decides: radius 0.5 under scale (1, 2, -3) counts as 1.5.
        best = std::max(best, sphere->radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}));
    }
    return best > 0 ? best : kDefaultTouchRadius;
}

std::optional<WorldPicture> pictureFor(const engine::GameObject& object) {
    auto* sprite = object.getComponent<engine::SpriteRenderer>();
    if (!sprite || !sprite->enabled()) return std::nullopt;
    WorldPicture p;
    const engine::Transform& t = object.transform();
    Vec3 s = t.lossyScale();
    headingOf(object, p.right, p.forward);
    p.center = t.position();
    // The picture lies flat, so its height is stretched by the z scale, not y. Size (2, 1) under
    // scale (-1, 5, 3) becomes (2, 3).
    p.size = {std::abs(sprite->size.x * s.x), std::abs(sprite->size.y * s.z)};
    p.sprite = sprite->sprite;
    p.color = sprite->color;
    p.order = sprite->sortingOrder;
    p.airplane = isAirplane(object);
    return p;
}

}  // namespace frontend
