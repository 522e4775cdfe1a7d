#pragma once
// Registers the service hub ("GameManager") and what keeps an object across scene loads
// ("SingletonGameObject") under the type names that scene files use.

namespace engine {
class ComponentRegistry;
}

void registerCoreComponents(engine::ComponentRegistry& registry);
