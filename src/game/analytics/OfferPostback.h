#pragma once
// Where both offer windows get their postback client from: the hub's platform services give the HTTP
// client and the partner's endpoint (GamePlatform::postbackHttp, ::postbackEndpoint); without a client
// one on libcurl is made at the first offer and kept with the others, so it lives as long as the hub's
// services and stops with them.

#include <memory>

class ClientApi;

class OfferPostback {
public:
    // A postback client for one offer, on the hub's HTTP client. Frame-loop thread.
    [[nodiscard]] static std::shared_ptr<ClientApi> newClientApi();
};
