#include "game/flight/AlignToObject.h"

#include <cmath>

#include "engine/io/Log.h"
#include "engine/scene/FieldReader.h"

void AlignToObject::awake() {
    align();
}

void AlignToObject::align() {
    const engine::GameObject* followed = target.get();
    if (!followed) {
        engine::log::warning("AlignToObject on '" + gameObject().name() + "' has no target; it stays where it is");
        return;
    }
    const engine::Vec3 there = followed->transform().position();
    engine::Vec3 here = transform().position();
    here.x = there.x;
    here.z = there.z;
    transform().setPosition(here);
    // The heading only, from where the target faces: a target tilted or turned over still lies flat here.
    const engine::Vec3 facing = followed->transform().forward();
    const float yaw = std::atan2(facing.x, facing.z) * engine::kRad2Deg;
    transform().setRotation(engine::Quat::euler(0.0f, yaw, 0.0f));
}

void AlignToObject::readFields(engine::FieldReader& reader) {
    reader.read("target", target);
}
