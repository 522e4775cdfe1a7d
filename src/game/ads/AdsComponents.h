#pragma once
// Registers the consent window ("AdsRequest") under the type name that window templates use.

namespace engine {
class ComponentRegistry;
}

void registerAdsComponents(engine::ComponentRegistry& registry);
