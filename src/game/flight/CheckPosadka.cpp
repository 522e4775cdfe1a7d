/*
 * Takes an accepted airplane off the field when it touches this trigger.
 */
#include "game/flight/CheckPosadka.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/flight/Airplane.h"
#include "game/flight/LandingRoll.h"

void CheckPosadka::onTriggerEnter(engine::Collider& other) {
    Airplane* plane = other.gameObject().getComponent<Airplane>();
    if (!plane || !plane->isIdemNaPosadky) return;
    // Marked before the removal, so a crash still pending can count this airplane.
    plane->markLanded();
    LandingRoll::play(plane->rootObject());
    engine().destroy(&plane->rootObject());
}
