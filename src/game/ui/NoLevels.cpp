/*
 * Hands the click of its one button to the ad manager's launch(); without an ad manager the click
 * does nothing.
 */
#include "game/ui/NoLevels.h"

#include "engine/scene/ComponentRegistration.h"
#include "game/ads/AdManager.h"
#include "game/core/GameManager.h"

KESTREL_REGISTER_COMPONENT(NoLevels)

NoLevels::NoLevels() {
    addClickHandler("OnClickOtherGame", [this] { OnClickOtherGame(); });
}

void NoLevels::OnClickOtherGame() {
    if (AdManager* ads = GameManager::Instance().adManager) ads->launch();
}
