#include "game/startup/StartupComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/ads/AdsRequest.h"
#include "game/analytics/OfferMoreLevels.h"
#include "game/analytics/OfferNoLevels.h"
#include "game/core/GameManager.h"
#include "game/core/SingletonGameObject.h"
#include "game/startup/Preloader.h"
#include "game/startup/Splash.h"

void registerStartupComponents(engine::ComponentRegistry& registry) {
    registry.add<Splash>("Splash");
    registry.add<Preloader>("Preloader");
    registry.add<GameManager>("GameManager");
    registry.add<SingletonGameObject>("SingletonGameObject");
    registry.add<AdsRequest>("AdsRequest");
    registry.add<OfferMoreLevels>("OfferMoreLevels");
    registry.add<OfferNoLevels>("OfferNoLevels");
}
