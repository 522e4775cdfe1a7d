#include "game/ui/NoLevels.h"

#include "game/ads/AdManager.h"
#include "game/core/GameManager.h"

NoLevels::NoLevels() {
    addClickHandler("OnClickOtherGame", [this] { OnClickOtherGame(); });
}

void NoLevels::OnClickOtherGame() {
    if (AdManager* ads = GameManager::Instance().adManager) ads->launch();
}
