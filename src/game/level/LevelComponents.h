#pragma once

namespace engine {
class ComponentRegistry;
}

// Registers the level play components (Board, FactoryBlock, UIManager, TopPanel) and the level windows
// (StartLevelPanel, AreaComplete, LooseLevelPanel, WinLevelPanel, NoLevels, LevelNotLoadedPanel,
// ExitWindow) under their type names.
void registerLevelComponents(engine::ComponentRegistry& registry);
