/*
 * Runs two independent tweened effects: the unfolding of a separate screen object and a jolt of
 * the component's own object. awake() flattens and hides the screen and init() brings it back, so
 * awake() has to come first. shake() keeps state between calls: the running tween, what it was
 * made with and the resting place its offsets are added to.
 */
#include "game/flight/ScreenMotion.h"

#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"

KESTREL_REGISTER_COMPONENT(ScreenMotion)

void ScreenMotion::awake() {
    engine::GameObject* shown = screen.get();
    if (!shown) return;
    engine::Vec3 s = shown->transform().localScale();
    s.y = 0.0f;
    shown->transform().setLocalScale(s);
    shown->setActive(false);
}

// After kDelaySeconds the screen is activated and its y scale grows to 1, so it stands open about
// 0.7 s after the call. Each step checks the Ref again, since the screen may be gone by then.
void ScreenMotion::init() {
    engine::Ref<engine::GameObject> shown = screen;
    engine::Engine& e = engine();
    e.tweens()
        .delayedCall(kDelaySeconds,
                     [shown] {
                         engine::GameObject* g = shown.get();
                         if (!g) return;
                         g->setActive(true);
                         engine::Engine::current()
                             .tweens()
                             .to([shown] { return shown ? shown->transform().localScale().y : 1.0f; },
                                 [shown](float y) {
                                     if (!shown) return;
                                     engine::Vec3 s = shown->transform().localScale();
                                     s.y = y;
                                     shown->transform().setLocalScale(s);
                                 },
                                 1.0f, kUnfoldSeconds)
                             .setTarget(shown.id());
                     })
        .setTarget(gameObject().objectId());
}

namespace {
// Equal to the bit (floats and vectors of them, which have no padding).
template <class T>
bool sameBits(const T& a, const T& b) {
    // Stricter than ==: 0.0 and -0.0 count as different, which here only means a fresh shake.
    return std::memcmp(&a, &b, sizeof(T)) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}
}  // namespace

ScreenMotion* ScreenMotion::onMainCamera() {
    engine::Camera* camera = engine::Camera::main();
    return camera ? camera->getComponent<ScreenMotion>() : nullptr;
}

void ScreenMotion::shake(float amplitude, float seconds) {
    engine::TweenService& tweens = engine().tweens();
    const engine::Vec3 right = transform().right(), up = transform().up();
    // Asked again before the last shake has begun (many crashes in one frame): the new one would be the
    // very same, from the same resting place, so the one waiting stays.
    if (!shakeBegun_ && tweens.isActive(shake_) && sameBits(amplitude, shakeAmplitude_) &&
        sameBits(seconds, shakeSeconds_) && sameBits(right, shakeRight_) && sameBits(up, shakeUp_))
        return;
    tweens.kill(shake_);
    // During a shake the position includes an offset, so the resting place is read only when none
    // is running; otherwise repeated shakes would shift the object for good.
    if (!shaking_) rest_ = transform().position();
    shaking_ = true;
    shakeBegun_ = false;
    shakeAmplitude_ = amplitude;
    shakeSeconds_ = seconds;
    shakeRight_ = right;
    shakeUp_ = up;
    engine::Ref<ScreenMotion> self = this;
    shake_ = tweens
                 .to(
                     [self] {
                         // Reading the start value marks the tween as no longer waiting: from then
                         // on an identical request restarts it.
                         if (ScreenMotion* motion = self.get()) motion->shakeBegun_ = true;
                         return 0.0f;
                     },
                     [self, right, up, amplitude](float t) {
                         ScreenMotion* motion = self.get();
                         if (!motion) return;
                         // Two unrelated wobbles, so the jolt goes every way, dying out as it ends.
                         const float fade = (1.0f - t) * (1.0f - t);
                         // Seven swings sideways against five up and down. At t = 0.5 fade is 0.25
                         // and the sideways part about 0, leaving -0.25 of the amplitude along up.
                         const float a = t * engine::kPi * 2.0f;
                         const engine::Vec3 offset = right * (std::sin(a * 7.0f) * amplitude * fade) +
                                                     up * (std::cos(a * 5.0f) * amplitude * fade);
                         motion->transform().setPosition(motion->rest_ + offset);
                     },
                     1.0f, seconds)
                 .setEase(engine::Ease::Linear)
                 .setTarget(gameObject().objectId())
                 .setIgnoreTimeScale(true)
                 .onComplete([self] {
                     ScreenMotion* motion = self.get();
                     if (!motion) return;
                     // shaking_ is cleared only here, so a shake replaced midway hands the same
                     // rest_ to its successor.
                     motion->transform().setPosition(motion->rest_);
                     motion->shaking_ = false;
                 });
}

void ScreenMotion::readFields(engine::FieldReader& reader) {
    reader.read("screen", screen);
}
