#include "game/ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/ButtonSound.h"
#include "game/ui/DestroyTime.h"
#include "game/ui/FadeTime.h"
#include "game/ui/Loader.h"
#include "game/ui/PopUpManager.h"
#include "game/ui/PopUpText.h"

void registerUiComponents(engine::ComponentRegistry& registry) {
    // Registering twice replaces the same factories, so this is safe whoever else registers them.
    engine::registerUiComponents(registry);
    registry.add<PopUpManager>("PopUpManager");
    registry.add<FactoryPanel>("FactoryPanel");
    registry.add<BaseWindow>("BaseWindow");
    registry.add<Loader>("Loader");
    registry.add<PopUpText>("PopUpText");
    registry.add<ButtonSound>("ButtonSound");
    registry.add<FadeTime>("FadeTime");
    registry.add<DestroyTime>("DestroyTime");
}
