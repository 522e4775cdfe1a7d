/*
 * Adds one component type to the caller's registry under a text key.
 */
#include "game/ads/AdsComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/ads/AdsRequest.h"

void registerAdsComponents(engine::ComponentRegistry& registry) {
    registry.add<AdsRequest>("AdsRequest");
}
