/*
 * Plays the opening motion as one tween sequence: the camera moves and turns while the player
 * object turns and shrinks or grows to its playing size. When the sequence completes, init() is
 * called on the CameraFollow beside this component and on the one in screenCamera, where they
 * exist. The followers are held back until then because they would otherwise compete with the
 * tweens for the camera.
 */
#include "game/flight/MotionCamera.h"

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"

KESTREL_REGISTER_COMPONENT(MotionCamera)

namespace {
using engine::GameObject;
using engine::Quat;
using engine::Ref;
using engine::Vec3;

// The tween callbacks hold a Ref and test it on every call, since the object may be destroyed
// while the tween runs; the fallback value is then read but written nowhere.
engine::Tween movePosition(engine::TweenService& tweens, Ref<GameObject> o, const Vec3& end, float seconds) {
    return tweens.to([o] { return o ? o->transform().position() : Vec3{}; },
                     [o](const Vec3& p) {
                         if (o) o->transform().setPosition(p);
                     },
                     end, seconds);
}

engine::Tween turn(engine::TweenService& tweens, Ref<GameObject> o, const Quat& end, float seconds) {
    return tweens.to([o] { return o ? o->transform().rotation() : Quat::identity(); },
                     [o](const Quat& q) {
                         if (o) o->transform().setRotation(q);
                     },
                     end, seconds);
}

engine::Tween resize(engine::TweenService& tweens, Ref<GameObject> o, const Vec3& end, float seconds) {
    return tweens.to([o] { return o ? o->transform().localScale() : Vec3::one(); },
                     [o](const Vec3& s) {
                         if (o) o->transform().setLocalScale(s);
                     },
                     end, seconds);
}
}  // namespace

void MotionCamera::init() {
    GameObject* player = engine().findWithTag("Player");
    // Returning here skips the completion callback too, so without a player init() starts neither
    // follower.
    if (!player) {
        engine::log::warning("MotionCamera: no object tagged 'Player'; the camera stays where it is");
        return;
    }
    engine::TweenService& tweens = engine().tweens();
    Ref<GameObject> camera = &gameObject();
    Ref<GameObject> playerRef = player;
    const float s = kPlayerScale;
    engine::Sequence motion = tweens.sequence();
    // The camera's turn takes 1.5 seconds against 1 second for the three others, so it sets when
    // the followers start.
    motion.append(movePosition(tweens, camera, kCameraEnd, kMoveSeconds))
        .join(turn(tweens, playerRef, Quat::euler(0, 0, 0), kMoveSeconds))
        .join(resize(tweens, playerRef, Vec3{s, s, s}, kMoveSeconds))
        .join(turn(tweens, camera, Quat::euler(0, 0, 0), kCameraTurnSeconds));
    Ref<MotionCamera> self = this;
    // The callback runs after init() has returned, so it checks through a Ref that this component
    // still exists.
    motion.setTarget(gameObject().objectId()).onComplete([self] {
        if (!self) return;
        if (auto* own = self->getComponent<CameraFollow>()) own->init();
        if (CameraFollow* other = self->screenCamera.get()) other->init();
    });
    motion.play();
}

void MotionCamera::readFields(engine::FieldReader& reader) {
    reader.read("screenCamera", screenCamera);
}
