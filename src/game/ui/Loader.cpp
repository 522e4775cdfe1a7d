/*
 * Registers Loader as a scene component; its behaviour is all BaseWindow's.
 */
#include "game/ui/Loader.h"

#include "engine/scene/ComponentRegistration.h"

KESTREL_REGISTER_COMPONENT(Loader)
