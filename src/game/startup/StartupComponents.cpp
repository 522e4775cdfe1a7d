/*
 * Ties each start-up component type to its string name in the registry passed in.
 */
#include "game/startup/StartupComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/startup/Preloader.h"
#include "game/startup/Splash.h"

void registerStartupComponents(engine::ComponentRegistry& registry) {
    registry.add<Splash>("Splash");
    registry.add<Preloader>("Preloader");
}
