#pragma once
// Keeps a camera at a fixed offset from a target, easing toward it after every frame once started.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class CameraFollow : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;
    float smoothing = 5.0f;
    engine::Vec3 offset{};
    bool isStart = false;

    // Takes the offset from where the camera stands now and starts following.
    void init();
    // One easing step of `dt` seconds; lateUpdate() runs it with the frame time.
    void follow(float dt);

    void readFields(engine::FieldReader& reader) override;

protected:
    void lateUpdate() override;
};
