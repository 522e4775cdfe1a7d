#include "game/analytics/OfferMoreLevels.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/UiGraphic.h"
#include "game/ads/AdManager.h"
#include "game/analytics/ClientApi.h"
#include "game/analytics/OfferPostback.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/data/LocalizationManager.h"
#include "game/data/UserData.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/PopUpManager.h"

namespace {
// The window's own "Loader", or none when the scene has no such template (the report still runs).
engine::Ref<BaseWindow> showLoader(const engine::Ref<PopUpManager>& windows) {
    PopUpManager* manager = windows.get();
    return manager ? manager->ShowOnly(FactoryPanel::LOADER, false) : nullptr;
}

engine::Ref<PopUpManager> findPopUpManager(engine::Engine& e) {
    engine::GameObject* g = e.find(PopUpManager::kObjectName);
    return g ? g->getComponent<PopUpManager>() : nullptr;
}
}  // namespace

// The tap's "Loader" closes when its report ends even if the window has gone meanwhile (an earlier
// report moved the game on), so the listener is not bound to the window; the report is its identity.
Delegate<> offerReportListener(ClientApi* api, std::function<void()> call) {
    return Delegate<>::fromCallable(api, std::move(call));
}

void endOfferReport(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api) {
    api->onGetOffer.remove(offerReportListener(api, [] {}));
    if (BaseWindow* spinner = tapLoader.get()) spinner->OnDeactivated(true);
}

OfferMoreLevels::OfferMoreLevels() {
    addClickHandler("onClickPlay", [this] { onClickPlay(); });
    addClickHandler("onClickOtherGanme", [this] { onClickOtherGanme(); });
}

void OfferMoreLevels::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    popUpManager = findPopUpManager(engine());
    // The text counts the levels completed, which only the profile knows.
    GameManager& hub = GameManager::Instance();
    if (!hub.localization || !hub.userData) return;
    const std::optional<std::string> text = hub.localization->getText(kTextId, std::to_string(hub.userData->level - 1));
    if (!text) return;
    std::vector<engine::UiText*> labels;
    gameObject().getComponentsInChildren(labels, true);
    for (engine::UiText* label : labels)
        if (label->textId == kTextId) label->text = *text;
}

void OfferMoreLevels::onClickPlay() {
    reportOffer(&OfferMoreLevels::ClientApi_onGetOfferPlay);
}

void OfferMoreLevels::onClickOtherGanme() {
    reportOffer(&OfferMoreLevels::ClientApi_onGetOfferClickOtherGame);
}

void OfferMoreLevels::reportOffer(Completion completion) {
    if (_isDeactiveted) return;
    const engine::Ref<BaseWindow> tapLoader = showLoader(popUpManager);
    loader = tapLoader;
    std::shared_ptr<ClientApi> api = OfferPostback::newClientApi();
    clientApi = api;
    ClientApi* key = api.get();
    const engine::Ref<OfferMoreLevels> self = this;
    api->onGetOffer.add(offerReportListener(key, [self, completion, tapLoader, key] {
        if (OfferMoreLevels* window = self.get()) {
            (window->*completion)(tapLoader, key);
        } else {
            endOfferReport(tapLoader, key);
        }
    }));
    api->createOffer();
    // Without an attribution record there is nothing to report and no end would ever come.
    if (!api->offer() && !api->finished()) (this->*completion)(tapLoader, key);
}

bool OfferMoreLevels::endReport(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api) {
    endOfferReport(tapLoader, api);
    if (movedOn_) return false;
    movedOn_ = true;
    return true;
}

void OfferMoreLevels::ClientApi_onGetOfferPlay(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api) {
    if (!endReport(tapLoader, api)) return;
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::LOADNEXTLEVEL, false);
    OnDeactivated(false);
}

void OfferMoreLevels::ClientApi_onGetOfferClickOtherGame(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api) {
    if (!endReport(tapLoader, api)) return;
    GameManager& hub = GameManager::Instance();
    hub._GlobalEventDispatcher.dispatchEventWith(GameEvents::LOADNEXTLEVEL, false);
    OnDeactivated(false);
    if (hub.adManager) hub.adManager->launch();
}
