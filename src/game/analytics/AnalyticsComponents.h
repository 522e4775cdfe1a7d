#pragma once
// Registers the two offer windows ("OfferMoreLevels", "OfferNoLevels") under the type names that window
// templates use.

namespace engine {
class ComponentRegistry;
}

void registerAnalyticsComponents(engine::ComponentRegistry& registry);
