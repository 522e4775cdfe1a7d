/*
 * Builds a new client for each offer on one shared HTTP client, which is made on first use and
 * kept in the platform services.
 */
#include "game/analytics/OfferPostback.h"

#include "game/analytics/ClientApi.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "platform/http/HttpClient.h"

std::shared_ptr<ClientApi> OfferPostback::newClientApi() {
    GamePlatform& services = GameManager::Instance().platform();
    if (!services.postbackHttp) services.postbackHttp = platform::makeSystemHttpClient("PostbackHttp");
    platform::HttpClient& http = *services.postbackHttp;
    // An empty endpoint leaves the choice to fromHub's own default.
    return ClientApi::create(services.postbackEndpoint.empty()
                                 ? ClientApi::Environment::fromHub(http)
                                 : ClientApi::Environment::fromHub(http, services.postbackEndpoint));
}
