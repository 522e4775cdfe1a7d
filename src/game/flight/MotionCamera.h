#pragma once
// The one-time introductory camera motion of a level, after which the camera followers start.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "game/flight/CameraFollow.h"

class MotionCamera : public engine::Component {
public:
    static constexpr engine::Vec3 kCameraEnd{0.0f, -1.39f, 1.29f};
    static constexpr float kPlayerScale = 0.15f;
    static constexpr float kMoveSeconds = 1.0f;
    static constexpr float kCameraTurnSeconds = 1.5f;

    engine::Ref<CameraFollow> screenCamera;

    void init();

    void readFields(engine::FieldReader& reader) override;
};
