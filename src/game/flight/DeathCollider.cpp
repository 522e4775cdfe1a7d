#include "game/flight/DeathCollider.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/flight/Airplane.h"

void DeathCollider::onTriggerEnter(engine::Collider& other) {
    Death(other);
}

void DeathCollider::Death(engine::Collider& collision) {
    Airplane* plane = collision.gameObject().getComponent<Airplane>();
    if (!plane) return;
    engine().destroy(&plane->rootObject());
    OnDeath.raise();
}
