#pragma once
// Registers the game's window components (and the engine's user-interface components they build on)
// under the type names that scene and template files use.

namespace engine {
class ComponentRegistry;
}

void registerUiComponents(engine::ComponentRegistry& registry);
