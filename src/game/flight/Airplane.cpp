#include "game/flight/Airplane.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/flight/CrashEffect.h"

KESTREL_REGISTER_COMPONENT(Airplane)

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
    if (otherObject.compareTag(kObstacleTag)) crash(*this);
    if (Airplane* otherAirplane = otherObject.getComponent<Airplane>()) crash(*otherAirplane);
}

void Airplane::crash(Airplane& victim) {
    if (engine::ParticleEffect* boom = particleSystemBoom.get()) boom->play();
    CrashEffect::play(engine(), transform().position(), rootObject().parent());
    if (auto* body = getComponent<engine::Rigidbody>()) {
        body->setKinematic(false);
        body->addExplosionForce(kExplosionForce, transform().position(), kExplosionRadius);
    }
    turnOver();
    // Not bound to this object: the crash ends the victim even if this airplane goes first (a border,
    // the landing point). In game time, as the turn-over is, so it comes in the frame the turn-over ends.
    engine::TweenService& tweens = engine().tweens();
    std::shared_ptr<Fate> fate = victim.fate_;
    if (tweens.isActive(fate->ending)) return;  // ends the victim first; this one would find it gone
    engine::Ref<engine::GameObject> victimRoot = &victim.rootObject();
    fate->ending = tweens.delayedCall(
        kCrashTurnSeconds,
        [victimRoot, fate] {
            // Lost once only: a border or another crash may have counted it already.
            if (fate->lost) return;
            engine::GameObject* root = victimRoot.get();
            if (root && !root->isDestroyRequested()) {
                engine::Engine::current().destroy(root);
            } else if (!fate->landed) {
                return;  // cleared from the field with its level: nothing left to count
            }
            // A victim that went at the landing point was counted as landed; its crash counts as well.
            fate->lost = true;
            send(GameEvents::PLANE_CRASH);
        },
        false);
}

void Airplane::turnOver() {
    engine::TweenService& tweens = engine().tweens();
    engine::Ref<engine::GameObject> self = &gameObject();
    const engine::TweenHandle previous = turn_;
    // Two words, so that the getter is kept inside its std::function (a crash makes one every time).
    auto getter = [self, previous] {
        // The turn before has set this frame's rotation already, which is where this one starts; from now
        // on this one sets it after that one in every frame.
        engine::Engine::current().tweens().kill(previous);
        return self ? self->transform().rotation() : engine::Quat::identity();
    };
    auto setter = [self](const engine::Quat& q) {
        if (self) self->transform().setRotation(q);
    };
    turn_ = tweens.to(getter, setter, engine::Quat::euler(0, 0, 180), kCrashTurnSeconds);
}

void Airplane::readFields(engine::FieldReader& reader) {
    reader.read("airplane", airplane);
    reader.read("particleSystemBoom", particleSystemBoom);
}
