#include "game/GameSetup.h"

#include <filesystem>

#include "engine/scene/ComponentRegistration.h"

void registerGameComponents(engine::ComponentRegistry& registry) {
    for (const engine::ComponentRegistration& registration : engine::componentRegistrations())
        registration.add(registry);
}

void registerGameComponents(engine::ComponentRegistry& registry, std::string_view folder) {
    for (const engine::ComponentRegistration& registration : engine::componentRegistrations())
        if (std::filesystem::path(registration.file).parent_path().filename().string() == folder)
            registration.add(registry);
}
