#pragma once

namespace engine {
class ComponentRegistry;
// Registers the user-interface components under their type names ("Canvas", "UiRect", ...).
void registerUiComponents(ComponentRegistry& registry);
}  // namespace engine
