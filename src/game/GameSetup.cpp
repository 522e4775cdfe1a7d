#include "game/GameSetup.h"

#include "game/ads/AdsComponents.h"
#include "game/analytics/AnalyticsComponents.h"
#include "game/core/CoreComponents.h"
#include "game/flight/FlightComponents.h"
#include "game/level/LevelComponents.h"
#include "game/sound/SoundComponents.h"
#include "game/startup/StartupComponents.h"
#include "game/ui/UiComponents.h"

// One list per folder of src/game; a new folder with components adds its list here.
void registerGameComponents(engine::ComponentRegistry& registry) {
    registerCoreComponents(registry);
    registerLevelComponents(registry);
    registerFlightComponents(registry);
    registerUiComponents(registry);
    registerSoundComponents(registry);
    registerStartupComponents(registry);
    registerAdsComponents(registry);
    registerAnalyticsComponents(registry);
}
