#pragma once
// Registers the window manager, the game's windows and the pieces they are made of under the type names
// that scene and template files use. The engine's own user-interface components (Canvas, UiRect, ...)
// are the engine's to register.

namespace engine {
class ComponentRegistry;
}

void registerUiComponents(engine::ComponentRegistry& registry);
