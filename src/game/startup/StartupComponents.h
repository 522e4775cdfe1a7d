#pragma once
// Registers the start-up flow's components, the splash and the preloader, under the type names the scene
// files use.

namespace engine {
class ComponentRegistry;
}

void registerStartupComponents(engine::ComponentRegistry& registry);
