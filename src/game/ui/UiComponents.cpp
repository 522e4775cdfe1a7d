/*
 * Ties the type names used in scene and template data to the C++ classes of the window manager,
 * the windows and their helper components, in one call on the given registry.
 */
#include "game/ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/ui/AreaComplete.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/ButtonSound.h"
#include "game/ui/DestroyTime.h"
#include "game/ui/ExitWindow.h"
#include "game/ui/FadeTime.h"
#include "game/ui/LevelNotLoadedPanel.h"
#include "game/ui/Loader.h"
#include "game/ui/LooseLevelPanel.h"
#include "game/ui/NoLevels.h"
#include "game/ui/PopUpManager.h"
#include "game/ui/PopUpText.h"
#include "game/ui/StartLevelPanel.h"
#include "game/ui/WinLevelPanel.h"

// The strings are the contract with the data files: renaming a class must leave its string alone
// unless the data changes too. A new window needs its include above and its own line here.
void registerUiComponents(engine::ComponentRegistry& registry) {
    registry.add<PopUpManager>("PopUpManager");
    registry.add<BaseWindow>("BaseWindow");
    registry.add<Loader>("Loader");
    registry.add<PopUpText>("PopUpText");
    registry.add<ButtonSound>("ButtonSound");
    registry.add<FadeTime>("FadeTime");
    registry.add<DestroyTime>("DestroyTime");
    // The windows, one line each.
    registry.add<StartLevelPanel>("StartLevelPanel");
    registry.add<AreaComplete>("AreaComplete");
    registry.add<LooseLevelPanel>("LooseLevelPanel");
    registry.add<WinLevelPanel>("WinLevelPanel");
    registry.add<NoLevels>("NoLevels");
    registry.add<LevelNotLoadedPanel>("LevelNotLoadedPanel");
    registry.add<ExitWindow>("ExitWindow");
}
