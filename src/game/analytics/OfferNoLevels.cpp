/*
 * Ties one offer report to each tap and leaves the window when the first report ends. The tap's
 * own loader window and client pointer travel in the listener, so a report that ends closes what
 * its own tap opened, while movedOn_ is shared by all taps. init has to run first, since it finds
 * the pop-up manager that shows both windows.
 */
#include "game/analytics/OfferNoLevels.h"

#include <memory>

#include "engine/core/Engine.h"
#include "game/ads/AdManager.h"
#include "game/analytics/ClientApi.h"
#include "game/analytics/OfferMoreLevels.h"
#include "game/analytics/OfferPostback.h"
#include "game/core/GameManager.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/PopUpManager.h"

OfferNoLevels::OfferNoLevels() {
    addClickHandler("onClickOtherGame", [this] { onClickOtherGame(); });
}

void OfferNoLevels::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    engine::GameObject* g = engine().find(PopUpManager::kObjectName);
    popUpManager = g ? g->getComponent<PopUpManager>() : nullptr;
}

void OfferNoLevels::onClickOtherGame() {
    PopUpManager* windows = popUpManager.get();
    const engine::Ref<BaseWindow> tapLoader = windows ? windows->ShowOnly(FactoryPanel::LOADER, false) : nullptr;
    loader = tapLoader;
    // The client keeps itself alive until it has reported.
    std::shared_ptr<ClientApi> api = OfferPostback::newClientApi();
    // The listener holds a plain pointer: a shared one stored in the client's own event would keep
    // the client alive through itself.
    ClientApi* key = api.get();
    const engine::Ref<OfferNoLevels> self = this;
    api->onGetOffer.add(offerReportListener(key, [self, tapLoader, key] {
        if (OfferNoLevels* window = self.get()) {
            window->ClientApi_onGetOffer(tapLoader, key);
        } else {
            // The window is gone, so only the tap's loader and the listener are left to clear up.
            endOfferReport(tapLoader, key);
        }
    }));
    api->createOffer();
    // Without an attribution record there is nothing to report and no end would ever come.
    if (!api->offer() && !api->finished()) ClientApi_onGetOffer(tapLoader, key);
}

void OfferNoLevels::ClientApi_onGetOffer(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api) {
    endOfferReport(tapLoader, api);
    if (movedOn_) return;
    movedOn_ = true;
    if (PopUpManager* windows = popUpManager.get()) windows->show(FactoryPanel::NO_MORE_LEVELS);
    if (AdManager* ads = GameManager::Instance().adManager) ads->launch();
}
