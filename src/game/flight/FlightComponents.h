#pragma once
// Registers the flight components under the type names that scene and stored-object files use.

namespace engine {
class ComponentRegistry;
}

void registerFlightComponents(engine::ComponentRegistry& registry);
