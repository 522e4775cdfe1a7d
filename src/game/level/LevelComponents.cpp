/*
 * Ties each level component class to the type name it is registered under.
 */
#include "game/level/LevelComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/level/Board.h"
#include "game/level/FactoryBlock.h"
#include "game/level/FactoryPanel.h"
#include "game/level/TopPanel.h"
#include "game/level/UIManager.h"

void registerLevelComponents(engine::ComponentRegistry& registry) {
    // These strings are separate from the class names, so renaming a class does not change the
    // name it is registered under.
    registry.add<Board>("Board");
    registry.add<FactoryBlock>("FactoryBlock");
    registry.add<UIManager>("UIManager");
    registry.add<TopPanel>("TopPanel");
    registry.add<FactoryPanel>("FactoryPanel");
}
