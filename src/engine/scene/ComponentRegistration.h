#pragma once
// Components that register themselves from their own source file. The file that defines a component
// says once, at namespace scope,
//     KESTREL_REGISTER_COMPONENT(MyComponent)
// and the type is bound under its class name, the name scene and stored-object files use, when a
// program applies the registrations to its registry (the game's registerGameComponents does). No list
// elsewhere names it.
//
// Registrations are collected during static initialisation, in no set order, and only kept there;
// applying one binds it through ComponentRegistry::add, so two files that bind one name to different
// types throw at start-up. A static library whose files register this way must be linked whole: the
// linker leaves out the object files of an archive that nothing refers to, and their registrations
// with them.

#include <vector>

#include "engine/scene/ComponentRegistry.h"

namespace engine {

struct ComponentRegistration {
    const char* name;  // the type name in scene files
    const char* file;  // the source file that registered it (its __FILE__)
    void (*add)(ComponentRegistry& registry);
};

// Every registration made by the files linked into this program.
[[nodiscard]] const std::vector<ComponentRegistration>& componentRegistrations();
// Keeps a registration for later; returns true so that the macro can initialise a constant with it.
bool keepComponentRegistration(const ComponentRegistration& registration);

}  // namespace engine

// Registers Type under its own name; the type must be complete and in the global namespace.
#define KESTREL_REGISTER_COMPONENT(Type)                                                              \
    namespace {                                                                                       \
    [[maybe_unused]] const bool kestrelRegistered##Type = ::engine::keepComponentRegistration(        \
        {#Type, __FILE__, [](::engine::ComponentRegistry& registry) { registry.add<Type>(#Type); }}); \
    }
