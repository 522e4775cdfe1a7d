/*
 * Registers with the engine the component that outlives scene loads.
 */
#include "game/core/SingletonGameObject.h"

#include "engine/scene/ComponentRegistration.h"

KESTREL_REGISTER_COMPONENT(SingletonGameObject)
