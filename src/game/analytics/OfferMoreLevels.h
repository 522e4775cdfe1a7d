#pragma once
// The offer window an offerwall player sees after every tenth level while levels remain
// ("OfferMoreLevels"). Either button reports a new offer to the partner (ClientApi) behind the "Loader"
// window, and once the report has ended, in success or not, plays the next level; "other game" also opens
// the partner application.
//
// Each tap reports an offer of its own until the window is closing, and each has its own "Loader"; only
// the first report to end moves the game on, so two quick taps never start the next level twice.
//
// Button handlers: "onClickPlay", "onClickOtherGanme".
//
// Both offer windows get their postback client from OfferPostback.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "game/ui/BaseWindow.h"

class ClientApi;
class PopUpManager;

// The listener of one offer's report, and its end: the listener removed and the tap's "Loader" closed.
[[nodiscard]] Delegate<> offerReportListener(ClientApi* api, std::function<void()> call);
void endOfferReport(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api);

class OfferMoreLevels : public BaseWindow {
public:
    static constexpr const char* kTextId = "offer_more_levels_text";

    OfferMoreLevels();

    engine::Ref<BaseWindow> loader;
    engine::Ref<PopUpManager> popUpManager;
    std::shared_ptr<ClientApi> clientApi;

    void init(const WindowParams& prms) override;
    void onClickPlay();
    void onClickOtherGanme();
    void ClientApi_onGetOfferPlay(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api);
    void ClientApi_onGetOfferClickOtherGame(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api);

private:
    using Completion = void (OfferMoreLevels::*)(const engine::Ref<BaseWindow>&, ClientApi*);
    void reportOffer(Completion completion);
    // Closes the tap's "Loader"; true for the first report to end, which moves the game on.
    bool endReport(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api);

    bool movedOn_ = false;
};
