/*
 * Ties the SoundManager class to a name in the given registry.
 */
#include "game/sound/SoundComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/sound/SoundManager.h"

void registerSoundComponents(engine::ComponentRegistry& registry) {
    registry.add<SoundManager>("SoundManager");
}
