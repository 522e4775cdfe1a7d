#include "game/GameSetup.h"

#include "game/flight/FlightComponents.h"
#include "game/level/LevelComponents.h"
#include "game/sound/SoundComponents.h"
#include "game/startup/StartupComponents.h"
#include "game/ui/UiComponents.h"

void registerGameComponents(engine::ComponentRegistry& registry) {
    registerFlightComponents(registry);
    registerLevelComponents(registry);
    registerUiComponents(registry);
    registerSoundComponents(registry);
    registerStartupComponents(registry);
}
