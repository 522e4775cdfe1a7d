#include "game/flight/Airplane.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/scene/FieldReader.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"

namespace {
void send(std::string_view type) {
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(type);
}
}  // namespace

void Airplane::awake() {
    isDetected = true;
    // The mover never raises this notification; the listener is kept so that raising it some day does
    // what it was meant to do.
    if (PathMover* mover = airplane.get())
        mover->onCompletePath.add(Delegate<>::make<&Airplane::destroyOwnObject>(this));
}

void Airplane::destroyOwnObject() {
    engine().destroy(&gameObject());
}

engine::GameObject& Airplane::rootObject() const {
    engine::GameObject& own = gameObject();
    return own.parent() ? *own.parent() : own;
}

bool Airplane::isPathCreate() const {
    const PathMover* mover = airplane.get();
    return mover && mover->isPathCreate;
}

void Airplane::check(const engine::Vec3& position) {
    if (isCheck || !isDetected) return;
    isCheck = true;
    isIdemNaPosadky = true;
    send(GameEvents::HERO_DIE);
    if (PathMover* mover = airplane.get()) mover->idemnaposadky(position);
}

void Airplane::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& otherObject = other.gameObject();
    if (otherObject.compareTag(kObstacleTag)) crash(rootObject());
    if (Airplane* otherAirplane = otherObject.getComponent<Airplane>()) crash(otherAirplane->rootObject());
}

void Airplane::crash(engine::GameObject& rootToDestroy) {
    if (engine::ParticleEffect* boom = particleSystemBoom.get()) boom->play();
    if (auto* body = getComponent<engine::Rigidbody>()) {
        body->setKinematic(false);
        body->addExplosionForce(kExplosionForce, transform().position(), kExplosionRadius);
    }
    engine::Ref<engine::GameObject> self = &gameObject();
    engine::Ref<engine::GameObject> victim = &rootToDestroy;
    auto getter = [self] { return self ? self->transform().rotation() : engine::Quat::identity(); };
    auto setter = [self](const engine::Quat& q) {
        if (self) self->transform().setRotation(q);
    };
    // Bound to this object: if it goes first (a border, a landing), its pending crash goes with it.
    engine()
        .tweens()
        .to(getter, setter, engine::Quat::euler(0, 0, 180), kCrashTurnSeconds)
        .setTarget(gameObject().objectId())
        .onComplete([victim] {
            if (engine::GameObject* root = victim.get()) engine::Engine::current().destroy(root);
            send(GameEvents::PLANE_CRASH);
        });
}

void Airplane::readFields(engine::FieldReader& reader) {
    reader.read("airplane", airplane);
    reader.read("particleSystemBoom", particleSystemBoom);
}
