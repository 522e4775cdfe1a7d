/*
 * Ties each core component class to the type name under which the registry knows it.
 */
#include "game/core/CoreComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/core/GameManager.h"
#include "game/core/SingletonGameObject.h"

void registerCoreComponents(engine::ComponentRegistry& registry) {
    registry.add<GameManager>("GameManager");
    registry.add<SingletonGameObject>("SingletonGameObject");
}
