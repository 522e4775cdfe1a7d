#include "game/level/LevelComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/analytics/OfferMoreLevels.h"
#include "game/analytics/OfferNoLevels.h"
#include "game/level/Board.h"
#include "game/level/FactoryBlock.h"
#include "game/level/TopPanel.h"
#include "game/level/UIManager.h"
#include "game/ui/AreaComplete.h"
#include "game/ui/ExitWindow.h"
#include "game/ui/LevelNotLoadedPanel.h"
#include "game/ui/LooseLevelPanel.h"
#include "game/ui/NoLevels.h"
#include "game/ui/StartLevelPanel.h"
#include "game/ui/WinLevelPanel.h"

void registerLevelComponents(engine::ComponentRegistry& registry) {
    registry.add<Board>("Board");
    registry.add<FactoryBlock>("FactoryBlock");
    registry.add<UIManager>("UIManager");
    registry.add<TopPanel>("TopPanel");
    registry.add<StartLevelPanel>("StartLevelPanel");
    registry.add<AreaComplete>("AreaComplete");
    registry.add<LooseLevelPanel>("LooseLevelPanel");
    registry.add<WinLevelPanel>("WinLevelPanel");
    registry.add<NoLevels>("NoLevels");
    registry.add<LevelNotLoadedPanel>("LevelNotLoadedPanel");
    registry.add<OfferMoreLevels>("OfferMoreLevels");
    registry.add<OfferNoLevels>("OfferNoLevels");
    registry.add<ExitWindow>("ExitWindow");
}
