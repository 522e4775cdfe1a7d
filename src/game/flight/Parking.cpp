/*
 * Hands an arriving airplane the position of the landing point through Airplane::check(), then
 * pulses the zone's scale. Colliders without an Airplane do neither. The pulse depends only on an
 * airplane having entered, not on what check() decides or on a landing point being set.
 */
#include "game/flight/Parking.h"

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/scene/FieldReader.h"
#include "game/flight/Airplane.h"

void Parking::onTriggerEnter(engine::Collider& other) {
    Airplane* plane = other.gameObject().getComponent<Airplane>();
    if (!plane) return;
    // Remembered before the pulse: a second airplane arriving mid-pulse remembers the enlarged scale.
    const engine::Vec3 remembered = transform().localScale();
    if (engine::GameObject* point = _pointPosadka.get()) {
        plane->check(point->transform().position());
    } else {
        engine::log::error("Parking '" + gameObject().name() +
                           "' has no landing point (_pointPosadka); airplane not accepted");
    }
    engine::Ref<engine::GameObject> self = &gameObject();
    // Only x is used, and the target is the same on all three axes: from x = 1 the zone grows to
    // 1.1 each way.
    const float grown = remembered.x + kPulseGrowth;
    engine()
        .tweens()
        .to([self] { return self ? self->transform().localScale() : engine::Vec3::one(); },
            [self](const engine::Vec3& s) {
                if (self) self->transform().setLocalScale(s);
            },
            engine::Vec3{grown, grown, grown}, kPulseSeconds)
        .setLoops(kPulseLoops, engine::LoopType::Yoyo)
        .setTarget(gameObject().objectId())
        .onComplete([self, remembered] {
            // Writes the exact starting scale back, so rounding in the tween leaves nothing
            // behind.
            if (self) self->transform().setLocalScale(remembered);
        });
}

void Parking::readFields(engine::FieldReader& reader) {
    reader.read("_pointPosadka", _pointPosadka);
    reader.read("pathColor", pathColor);
}
