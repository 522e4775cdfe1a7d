#pragma once
// The game's one set-up: every game component, bound under the type name that scene and stored-object
// files use. Each component registers itself in its own .cpp file (KESTREL_REGISTER_COMPONENT,
// engine/scene/ComponentRegistration.h), so a new component is its class and nothing else; the app, the
// simulator and the tests call this to apply those registrations to their registry.

#include <string_view>

namespace engine {
class ComponentRegistry;
}

// Safe to call again on the same registry (each name is bound to the same type again). Throws
// std::logic_error when two files bind one name to different types.
void registerGameComponents(engine::ComponentRegistry& registry);
// Only the components whose files are in one folder of src/game ("flight", "ui", ...), for tests that
// put stand-ins of their own in place of the rest.
void registerGameComponents(engine::ComponentRegistry& registry, std::string_view folder);
