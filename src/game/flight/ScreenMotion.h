#pragma once
// Keeps a screen object hidden from creation and, on request, unfolds it vertically. It also shakes its
// own object on request (on the main camera: the screen shakes when an airplane crashes): a short,
// fading jolt in the object's right and up directions, in real time so that it always ends, after which
// the object is back exactly where it rested. A shake asked for while one runs starts again from the
// same resting place. Without a `screen`, the unfolding has nothing to do and the shake still works.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenService.h"

class ScreenMotion : public engine::Component {
public:
    static constexpr float kDelaySeconds = 0.5f;
    static constexpr float kUnfoldSeconds = 0.2f;
    static constexpr float kShakeSeconds = 0.35f;
    static constexpr float kShakeAmplitude = 0.45f;  // world units, at the start of the shake

    engine::Ref<engine::GameObject> screen;

    void init();
    void shake(float amplitude = kShakeAmplitude, float seconds = kShakeSeconds);
    [[nodiscard]] bool isShaking() const { return shaking_; }
    // The ScreenMotion on the main camera, or nullptr.
    [[nodiscard]] static ScreenMotion* onMainCamera();

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;

private:
    bool shaking_ = false;
    engine::Vec3 rest_;
    engine::TweenHandle shake_;
    // The shake_ tween has had its first frame; what it was made with.
    bool shakeBegun_ = false;
    float shakeAmplitude_ = 0.0f;
    float shakeSeconds_ = 0.0f;
    engine::Vec3 shakeRight_;
    engine::Vec3 shakeUp_;
};
