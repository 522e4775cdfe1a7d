#pragma once
// The game's one set-up: every game component, registered once under the type name that scene and
// stored-object files use. The app, the simulator and the tests call this rather than the folders' own
// lists, so a new component is one line in its folder's list and nothing else.

namespace engine {
class ComponentRegistry;
}

// Safe to call again on the same registry (each name is bound to the same type again).
void registerGameComponents(engine::ComponentRegistry& registry);
