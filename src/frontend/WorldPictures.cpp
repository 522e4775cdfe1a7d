#include "frontend/WorldPictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"

namespace frontend {

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kAirplanePictureScale = 1.5f;  // the drawing's wings reach past the hit box
constexpr float kDefaultAirplaneSize = 2.4f;
constexpr float kDefaultTouchRadius = 0.5f;
constexpr float kEdgeLine = 0.3f;  // world units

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
    right = {forward.z, 0, -forward.x};
}

// The box's footprint when the object has one, else the object's position and scale as a unit square.
void footprint(const engine::GameObject& object, WorldPicture& p) {
    const engine::Transform& t = object.transform();
    Vec3 s = t.lossyScale();
    headingOf(object, p.right, p.forward);
    if (auto* box = object.getComponent<engine::BoxCollider>()) {
        p.center = t.transformPoint(box->center);
        p.size = {std::abs(box->size.x * s.x), std::abs(box->size.z * s.z)};
    } else {
        p.center = t.position();
        p.size = {std::abs(s.x), std::abs(s.z)};
    }
}

std::string lowerBaseName(std::string_view name) {
    if (auto cut = name.find('('); cut != std::string_view::npos) name = name.substr(0, cut);
    std::string out;
    for (char ch : name)
        if (!std::isspace(static_cast<unsigned char>(ch)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

bool nameHas(const engine::GameObject& object, std::string_view word) {
    return lowerBaseName(object.name()).find(word) != std::string::npos;
}

}  // namespace

bool isAirplane(const engine::GameObject& object) {
    return hasComponentNamed(object, "PathMover");
}

std::string airplaneSprite(std::string_view objectName, const PictureExists& exists) {
    std::string kind = "art/planes/" + lowerBaseName(objectName);
    if (exists && exists(kind)) return kind;
    return "art/planes/airplane1";
}

float touchRadius(const engine::GameObject& airplane) {
    std::vector<engine::SphereCollider*> spheres;
    airplane.getComponentsInChildren(spheres);
    float best = 0;
    for (auto* sphere : spheres) {
        Vec3 s = sphere->transform().lossyScale();
        best = std::max(best, sphere->radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}));
    }
    return best > 0 ? best : kDefaultTouchRadius;
}

std::optional<WorldPicture> pictureFor(const engine::GameObject& object, const PictureExists& exists) {
    WorldPicture p;
    if (auto* sprite = object.getComponent<engine::SpriteRenderer>(); sprite && sprite->enabled()) {
        const engine::Transform& t = object.transform();
        Vec3 s = t.lossyScale();
        headingOf(object, p.right, p.forward);
        p.center = t.position();
        p.size = {std::abs(sprite->size.x * s.x), std::abs(sprite->size.y * s.z)};
        p.sprite = sprite->sprite;
        p.color = sprite->color;
        p.order = sprite->sortingOrder;
        p.airplane = isAirplane(object);
        return p;
    }
    if (isAirplane(object)) {
        const engine::Transform& t = object.transform();
        headingOf(object, p.right, p.forward);
        p.center = t.position();
        float side = kDefaultAirplaneSize;
        if (auto* box = object.getComponent<engine::BoxCollider>())
            side = std::max(box->size.x, box->size.z) * kAirplanePictureScale;
        Vec3 s = t.lossyScale();
        p.size = {side * std::abs(s.x), side * std::abs(s.z)};
        p.sprite = airplaneSprite(object.name(), exists);
        p.order = order::kAirplane;
        p.airplane = true;
        return p;
    }
    if (hasComponentNamed(object, "Parking")) {
        footprint(object, p);
        p.sprite = "art/field/runway";
        p.order = order::kRunway;
        return p;
    }
    if (hasComponentNamed(object, "CheckTriggerFalse")) {
        footprint(object, p);
        p.sprite = "art/field/no_landing";
        p.order = order::kNoLandingZone;
        return p;
    }
    if (object.compareTag("Obstacle")) {
        footprint(object, p);
        p.sprite = nameHas(object, "tree")    ? "art/field/tree"
                   : nameHas(object, "tower") ? "art/field/tower"
                                              : "art/field/hangar";
        p.order = order::kObstacle;
        return p;
    }
    if (hasComponentNamed(object, "DeathCollider")) {
        // A line along the border's inner face, so the player sees where airplanes are lost. Only the line:
        // the band itself reaches past the screen, and shading all of it costs a full-screen blend.
        footprint(object, p);
        bool acrossX = p.size.x < p.size.y;  // the short side faces the field
        Vec3 axis = acrossX ? p.right : p.forward;
        float half = (acrossX ? p.size.x : p.size.y) * 0.5f;
        float toCentre = engine::dot(Vec3{} - p.center, axis) >= 0 ? 1.0f : -1.0f;  // fields are centred on 0
        p.center = p.center + axis * (toCentre * (half - kEdgeLine * 0.5f));
        (acrossX ? p.size.x : p.size.y) = kEdgeLine;
        p.color = {0.1f, 0.2f, 0.12f, 0.45f};
        p.order = order::kFieldEdge;
        return p;
    }
    return std::nullopt;
}

}  // namespace frontend
