#include "game/flight/DeathCollider.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/GameObject.h"
#include "game/flight/Airplane.h"

KESTREL_REGISTER_COMPONENT(DeathCollider)

void DeathCollider::onTriggerEnter(engine::Collider& other) {
    Death(other);
}

void DeathCollider::Death(engine::Collider& collision) {
    Airplane* plane = collision.gameObject().getComponent<Airplane>();
    if (!plane) return;
    engine::GameObject& root = plane->rootObject();
    // Already on its way out (the other border of a corner, a crash, the landing point): not counted again.
    if (root.isDestroyRequested()) return;
    plane->markLost();
    engine().destroy(&root);
    OnDeath.raise();
}
