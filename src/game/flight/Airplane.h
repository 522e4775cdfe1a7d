#pragma once
// The airplane's reactions: accepted for landing by the landing zone, or crashed by an obstacle or
// another airplane. Sits on the child of the airplane's root object, next to its trigger collider and
// its rigid body.

#include <memory>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenService.h"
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

    // How the airplane left the field, as far as a loss is concerned. A border calls markLost() as it
    // removes the airplane, the landing point calls markLanded(); a crash whose second ends after the
    // airplane has gone reads it to tell whether there is still a loss to count.
    void markLost() { fate_->lost = true; }
    void markLanded() { fate_->landed = true; }

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    // Kept apart from the component so that it outlives the airplane's objects.
    struct Fate {
        bool lost = false;    // counted as lost: by a border or by a crash
        bool landed = false;  // removed at the landing point
        // The end of the first crash still to come: a second after it the airplane goes. A later crash
        // would end it later still, when it is counted already or gone.
        engine::TweenHandle ending;
    };

    // Explosion, push and turn-over; when the turn-over ends, `victim` goes and "PlaneCrash" is sent,
    // unless the victim has been counted as lost already or was cleared from the field.
    void crash(Airplane& victim);
    // Turns the airplane over (to 0, 0, 180) in kCrashTurnSeconds, from wherever it is turned when the turn
    // starts.
    void turnOver();
    void destroyOwnObject();

    std::shared_ptr<Fate> fate_ = std::make_shared<Fate>();
    // The newest turn-over. Turns-over of one airplane all head for the same rotation and the newest
    // sets it last in every frame, so an older one's only work left is to give the newest its start;
    // the newest ends it once it has.
    engine::TweenHandle turn_;
};
