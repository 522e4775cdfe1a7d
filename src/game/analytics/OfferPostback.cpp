#include "game/analytics/OfferPostback.h"

#include "game/analytics/ClientApi.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "platform/http/CurlHttpClient.h"

std::shared_ptr<ClientApi> OfferPostback::newClientApi() {
    GamePlatform& services = GameManager::Instance().platform();
    if (!services.postbackHttp) services.postbackHttp = std::make_unique<platform::CurlHttpClient>("PostbackHttp");
    platform::HttpClient& http = *services.postbackHttp;
    return ClientApi::create(services.postbackEndpoint.empty()
                                 ? ClientApi::Environment::fromHub(http)
                                 : ClientApi::Environment::fromHub(http, services.postbackEndpoint));
}
