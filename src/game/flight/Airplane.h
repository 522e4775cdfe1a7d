#pragma once
// The airplane's reactions: accepted for landing by the landing zone, or crashed by an obstacle or
// another airplane. Sits on the child of the airplane's root object, next to its trigger collider and
// its rigid body.

#include <string_view>

#include "engine/math/Math.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Component.h"
#include "game/flight/PathMover.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

class Airplane : public engine::Component {
public:
    static constexpr std::string_view kObstacleTag = "Obstacle";
    static constexpr float kExplosionForce = 200.0f;
    static constexpr float kExplosionRadius = 5.0f;
    static constexpr float kCrashTurnSeconds = 1.0f;

    engine::Ref<PathMover> airplane;
    bool isCheck = false;
    bool isDetected = true;
    bool isIdemNaPosadky = false;
    engine::Ref<engine::ParticleEffect> particleSystemBoom;

    // Landing acceptance; `position` is the landing point.
    void check(const engine::Vec3& position);
    void detected(bool v) { isDetected = v; }
    [[nodiscard]] bool isPathCreate() const;

    // The object the spawner placed: the parent of this component's object.
    [[nodiscard]] engine::GameObject& rootObject() const;

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    // Explosion, push and turn-over; when the turn-over ends, `rootToDestroy` goes and "PlaneCrash" is sent.
    void crash(engine::GameObject& rootToDestroy);
    void destroyOwnObject();
};
