#pragma once

namespace engine {
class ComponentRegistry;
}

// Registers the level play components (Board, FactoryBlock, UIManager, TopPanel) and the window factory
// (FactoryPanel) under their type names.
void registerLevelComponents(engine::ComponentRegistry& registry);
