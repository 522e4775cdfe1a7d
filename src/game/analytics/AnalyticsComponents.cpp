/*
 * Adds two component types to the caller's registry, each under the text key given beside it.
 */
#include "game/analytics/AnalyticsComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/analytics/OfferMoreLevels.h"
#include "game/analytics/OfferNoLevels.h"

void registerAnalyticsComponents(engine::ComponentRegistry& registry) {
    registry.add<OfferMoreLevels>("OfferMoreLevels");
    registry.add<OfferNoLevels>("OfferNoLevels");
}
