#pragma once

namespace engine {
class ComponentRegistry;
// Registers every component type of the engine itself under its type name; the engine does it at start.
void registerEngineComponents(ComponentRegistry& registry);
}  // namespace engine
