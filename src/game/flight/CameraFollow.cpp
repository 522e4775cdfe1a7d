/*
 * Eases a camera toward its target in the late update, using the offset that init() measured once;
 * until then follow() does nothing.
 */
#include "game/flight/CameraFollow.h"

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"

KESTREL_REGISTER_COMPONENT(CameraFollow)

void CameraFollow::init() {
    engine::GameObject* followed = target.get();
    if (!followed) {
        engine::log::warning("CameraFollow on '" + gameObject().name() + "' has no target; it stays put");
        return;
    }
    offset = transform().position() - followed->transform().position();
    isStart = true;
}

void CameraFollow::follow(float dt) {
    engine::GameObject* followed = target.get();
    if (!isStart || !followed) return;
    engine::Transform& t = transform();
    // Each step covers a fraction of the remaining gap: with smoothing 5 and a 0.02 s frame, 5 *
    // 0.02 = 0.1, so a gap of 10 units shrinks to 9.
    t.setPosition(engine::lerp(t.position(), followed->transform().position() + offset, smoothing * dt));
}

void CameraFollow::lateUpdate() {
    follow(engine().time().deltaTime);
}

void CameraFollow::readFields(engine::FieldReader& reader) {
    reader.read("target", target);
    reader.read("smoothing", smoothing);
}
