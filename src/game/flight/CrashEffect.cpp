/*
 * Builds a self-removing particle burst at the point of a crash, then sets off the sound and the
 * screen shake. The burst, its settings and the returned component share one new object, so
 * nothing here refers back to the airplane.
 */
#include "game/flight/CrashEffect.h"

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/GameObject.h"
#include "game/core/GameManager.h"
#include "game/flight/ScreenMotion.h"
#include "game/sound/SoundManager.h"

KESTREL_REGISTER_COMPONENT(CrashEffect)

CrashEffect* CrashEffect::play(engine::Engine& engine, const engine::Vec3& at, engine::GameObject* parent) {
    engine::GameObject& object = engine.createObject(kObjectName, parent);
    object.transform().setPosition(at);
    auto& particles = object.addComponent<engine::ParticleEffect>();
    particles.count = kParticles;
    particles.speed = kSpeed;
    particles.size = kSize;
    particles.lifetime = kLifetime;
    particles.drag = kDrag;
    particles.startColor = {1.0f, 0.78f, 0.26f, 1.0f};
    particles.endColor = {0.24f, 0.2f, 0.19f, 0.0f};
    particles.destroyWhenDone = true;
    // Hundreds a frame in a pile-up, each as the others thrown with it.
    particles.sharedClock = true;
    particles.play();
    auto& effect = object.addComponent<CrashEffect>();
    effect.burst = &particles;
    // The sound and the shake are each optional: without a game manager, its sound manager or a
    // ScreenMotion on the main camera, the burst still plays.
    if (GameManager* hub = GameManager::InstanceIfAlive(); hub && hub->_soundManager)
        hub->_soundManager->playSound(SoundManager::WRONG);
    if (ScreenMotion* screen = ScreenMotion::onMainCamera()) screen->shake();
    return &effect;
}
