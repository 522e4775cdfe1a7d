/*
 * Replaces a landing airplane with a picture that rolls to a stop and fades. play() copies the
 * airplane's sprite and pose, finds the nearest runway and stores the whole roll in the new
 * component's fields. From then on update() only advances the elapsed time, and place() works out
 * the pose from those fields and the share of the roll done. Nothing is read from the airplane
 * after play(), so its root may be destroyed straight afterwards.
 */
#include "game/flight/LandingRoll.h"

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/GameObject.h"
#include "game/core/GameManager.h"
#include "game/flight/Parking.h"
#include "game/flight/PathMover.h"
#include "game/flight/RisingMark.h"
#include "game/sound/SoundManager.h"

namespace {

engine::Vec3 flat(engine::Vec3 v) {
    v.y = 0.0f;
    return v;
}

// Eases in and out with no jump in speed at either end. The clamp lets callers run past the end:
// place() passes 1.5 at t = 0.9 and gets 1.
float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The landing point and the way in of the landing zone nearest to `at`; false without one.
bool nearestRunway(engine::Engine& engine, const engine::Vec3& at, engine::Vec3& point, engine::Vec3& way) {
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (const Parking* zone : engine.findObjectsOfType<Parking>()) {
        const engine::GameObject* landing = zone->_pointPosadka.get();
        if (!landing) continue;
        const engine::Vec3 p = landing->transform().position();
        const engine::Vec3 in = flat(p - zone->transform().position());
        const float d = flat(p - at).magnitude();
        // A landing point right above or below the zone's centre gives no direction to normalise,
        // so that zone is passed over. On equal distances the zone found first stays.
        if (in.magnitude() < 1e-3f || d >= best) continue;
        best = d;
        point = p;
        way = in.normalized();
        found = true;
    }
    return found;
}

}  // namespace

LandingRoll* LandingRoll::play(engine::GameObject& airplaneRoot) {
    const auto* sprite = airplaneRoot.getComponent<engine::SpriteRenderer>();
    if (!sprite) return nullptr;
    if (const auto* body = airplaneRoot.getComponentInChildren<engine::Rigidbody>(true); body && !body->isKinematic())
        return nullptr;
    engine::Engine& e = engine::Engine::current();
    const engine::Transform& plane = airplaneRoot.transform();
    const engine::Vec3 at = plane.position();

    engine::Vec3 heading = flat(plane.forward());
    // An airplane pointing almost straight up or down has no heading on the ground, and
    // normalising it would divide by nearly zero.
    if (heading.magnitude() < 1e-3f) heading = engine::Vec3::forward();
    heading = heading.normalized();
    // These values stand when no runway is found: the roll then follows the airplane's own
    // heading.
    engine::Vec3 point = at, way = heading;
    const bool onRunway = nearestRunway(e, at, point, way);

    engine::GameObject& object = e.createObject(kObjectName, airplaneRoot.parent());
    auto& shown = object.addComponent<engine::SpriteRenderer>();
    shown.sprite = sprite->sprite;
    shown.size = sprite->size;
    shown.color = sprite->color;
    shown.sortingOrder = sprite->sortingOrder;
    auto& roll = object.addComponent<LandingRoll>();
    roll.picture = &shown;
    roll.from = at;
    roll.direction = way;
    // Across the centre line, how far the airplane is off it: the stand-in drifts onto the line.
    const engine::Vec3 off = flat(at - point);
    // Taking away the part along the runway leaves the sideways part: with way (0, 0, 1) and off
    // (2, 0, 5) the offset is (2, 0, 0).
    roll.offset = onRunway ? off - way * engine::dot(off, way) : engine::Vec3::zero();
    // Slowing evenly from the airplane's speed to a stop over the roll.
    roll.distance = PathMover::kSpeed * kSeconds * 0.5f;
    roll.startRotation = plane.rotation();
    roll.endRotation = engine::Quat::lookRotation(way);
    roll.startScale = plane.localScale();
    roll.startAlpha = sprite->color.a;
    roll.place(0.0f);

    // The "+1", from the centre line where the roll starts.
    engine::GameObject& mark = e.createObject(kMarkObjectName, airplaneRoot.parent());
    mark.transform().setPosition(at - roll.offset + engine::Vec3{0.0f, 0.5f, 0.0f});
    auto& plus = mark.addComponent<engine::SpriteRenderer>();
    plus.sprite = kMarkSprite;
    plus.size = kMarkSize;
    plus.sortingOrder = kMarkOrder;
    plus.color.a = 0.0f;
    mark.addComponent<RisingMark>().picture = &plus;

    if (GameManager* hub = GameManager::InstanceIfAlive(); hub && hub->_soundManager)
        hub->_soundManager->playSound(SoundManager::RIGHT);
    return &roll;
}

void LandingRoll::place(float t) {
    // Distance covered under even braking: half the time gives 0.75 of the way. The curve starts
    // at twice the average speed, which is why play() halves kSpeed * kSeconds.
    const float slowing = 1.0f - (1.0f - t) * (1.0f - t);
    const float settled = smooth(t / kSettleShare);
    transform().setPosition(from + direction * (distance * slowing) - offset * settled);
    transform().setRotation(engine::slerp(startRotation, endRotation, settled));
    const float scale = engine::lerp(1.0f, kEndScale, slowing);
    transform().setLocalScale(startScale * scale);
    // Full alpha up to kFadeFrom, then a straight fade: at t = 0.85 it is 0.15 / 0.3, half of the
    // starting alpha.
    if (engine::SpriteRenderer* shown = picture.get())
        shown->color.a = startAlpha * (t <= kFadeFrom ? 1.0f : std::max(0.0f, (1.0f - t) / (1.0f - kFadeFrom)));
}

void LandingRoll::update() {
    elapsed += engine().time().deltaTime;
    // Capped at 1 so that a long frame cannot carry the roll past its end.
    const float t = std::min(elapsed / kSeconds, 1.0f);
    place(t);
    if (t >= 1.0f) engine().destroy(&gameObject());
}
