/*
 * Tells an airplane detected(false) when its collider enters the zone and detected(true) when it
 * leaves; a collider whose own object has no Airplane is ignored.
 */
#include "game/flight/CheckTriggerFalse.h"

#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/GameObject.h"
#include "game/flight/Airplane.h"

KESTREL_REGISTER_COMPONENT(CheckTriggerFalse)

void CheckTriggerFalse::onTriggerEnter(engine::Collider& other) {
    if (Airplane* plane = other.gameObject().getComponent<Airplane>()) plane->detected(false);
}

void CheckTriggerFalse::onTriggerExit(engine::Collider& other) {
    if (Airplane* plane = other.gameObject().getComponent<Airplane>()) plane->detected(true);
}
