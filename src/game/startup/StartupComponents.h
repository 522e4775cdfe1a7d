#pragma once
// Registers the start-up flow's components under the type names the scene and template files use: the
// splash, the preloader, the hub and what keeps it across scene loads, the consent window and the two
// offer windows.

namespace engine {
class ComponentRegistry;
}

void registerStartupComponents(engine::ComponentRegistry& registry);
