#include "game/flight/CheckPosadka.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistration.h"
#include "game/flight/Airplane.h"
#include "game/flight/LandingRoll.h"

KESTREL_REGISTER_COMPONENT(CheckPosadka)

void CheckPosadka::onTriggerEnter(engine::Collider& other) {
    Airplane* plane = other.gameObject().getComponent<Airplane>();
    if (!plane || !plane->isIdemNaPosadky) return;
    plane->markLanded();
    LandingRoll::play(plane->rootObject());
    engine().destroy(&plane->rootObject());
}
