/*
 * Binds the two consent buttons to handlers that store the answer first and close the window
 * afterwards.
 */
#include "game/ads/AdsRequest.h"

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistration.h"
#include "game/ads/AdRequestBuilder.h"

KESTREL_REGISTER_COMPONENT(AdsRequest)

AdsRequest::AdsRequest() {
    addClickHandler("ClickOk", [this] { ClickOk(); });
    addClickHandler("ClickNo", [this] { ClickNo(); });
}

void AdsRequest::ClickOk() {
    if (_isDeactiveted) return;
    AdConsent::storeOk(engine().preferences());
    OnDeactivated(false);
}

void AdsRequest::ClickNo() {
    // Checked before storing, so a tap on this button during the close cannot overwrite an earlier
    // OK.
    if (_isDeactiveted) return;
    AdConsent::storeNo(engine().preferences());
    OnDeactivated(false);
}
