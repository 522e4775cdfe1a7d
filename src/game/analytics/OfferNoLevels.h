#pragma once
// The offer window an offerwall player sees after the last level ("OfferNoMoreLevels"). Its button
// reports a new offer to the partner (ClientApi, see OfferPostback) behind the "Loader" window; once the
// report has ended, in success or not, the no-more-levels window opens and the partner application starts.
//
// Every tap reports an offer of its own, even while the window is closing; only the first report to end
// opens "NoMoreLevels" and starts the partner application.
//
// Button handler: "onClickOtherGame".

#include "engine/core/Object.h"
#include "game/ui/BaseWindow.h"

class ClientApi;
class PopUpManager;

class OfferNoLevels : public BaseWindow {
public:
    OfferNoLevels();

    engine::Ref<BaseWindow> loader;
    engine::Ref<PopUpManager> popUpManager;

    void init(const WindowParams& prms) override;
    void onClickOtherGame();
    void ClientApi_onGetOffer(const engine::Ref<BaseWindow>& tapLoader, ClientApi* api);

private:
    bool movedOn_ = false;
};
