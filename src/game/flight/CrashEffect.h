#pragma once
// What makes a crash felt, on top of the airplane's own explosion: a big burst of fire and smoke where
// it was hit, the crash sound and a short shake of the screen (the ScreenMotion on the main camera). The
// burst is an object of its own, so it outlives the airplane, and removes itself once its particles
// are gone. Pure show: it takes no part in collisions or in the counting.

#include "engine/math/Math.h"
#include "engine/render/ParticleEffect.h"
#include "engine/scene/Component.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class CrashEffect : public engine::Component {
public:
    static constexpr const char* kObjectName = "CrashBurst";
    // Several times the airplane's own explosion: more, faster and larger particles, a little longer.
    static constexpr int kParticles = 90;
    static constexpr float kSpeed = 13.0f;
    static constexpr float kDrag = 3.0f;
    static constexpr float kSize = 1.5f;
    static constexpr float kLifetime = 1.3f;

    engine::Ref<engine::ParticleEffect> burst;

    // Bursts at `at` (a world position) under `parent` (a scene root when null), plays the crash sound
    // and shakes the screen. Returns the burst's component.
    static CrashEffect* play(engine::Engine& engine, const engine::Vec3& at, engine::GameObject* parent = nullptr);
};
