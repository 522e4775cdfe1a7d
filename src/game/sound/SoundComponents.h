#pragma once
// Registers the sound manager under the type name scene files use ("SoundManager").

namespace engine {
class ComponentRegistry;
}

void registerSoundComponents(engine::ComponentRegistry& registry);
