// Fuzz target: the offer postback's handling of the partner's reply. ClientApi reports an offer through
// the desktop HTTP client (libcurl) to a loopback server that answers every attempt with the input's bytes
// as they stand: status line, headers and body (support/LoopbackServer.h). Its answers and retries run on
// an engine's frame loop and delayed calls, and its analytics go to the desktop backend's file.
//
// Properties: the report ends, raising onGetOffer once, within its three attempts: either the first
// attempt is taken, the offer is "complete" and "OfferPayComplete" is logged, or all three fail, the offer
// is "error" and "OfferPayError" is logged with a text of at most 200 characters; each attempt is a GET
// of "/postback/kestrel" with the offer's query and a transaction identifier of its own; and every line
// of the analytics file reads back as JSON.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "game/analytics/ClientApi.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/analytics/ReffererInfo.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/http/CurlHttpClient.h"
#include "support/FuzzScratch.h"
#include "support/FuzzSupport.h"
#include "support/LoopbackServer.h"

namespace {

constexpr std::chrono::milliseconds kAttemptTimeout{2000};

// The one place that knows how a postback client is put together outside the game's windows.
std::shared_ptr<ClientApi> makePostbackClient(platform::HttpClient& http, engine::Engine& engine,
                                              const std::string& endpoint, ReffererInfo& record) {
    ClientApi::Environment env;
    env.http = &http;
    env.engine = &engine;
    env.endpoint = endpoint;
    env.referrer = [&record] { return &record; };
    env.advertisingId = [] { return std::string("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0"); };
    env.attemptTimeout = kAttemptTimeout;
    return ClientApi::create(std::move(env));
}

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

struct Reported {
    int complete = 0;
    int error = 0;
    std::string transactionId;
    std::string errorText;
};

Reported readAnalytics(const std::filesystem::path& file) {
    Reported reported;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json parsed;
        try {
            parsed = nlohmann::json::parse(line);
        } catch (const nlohmann::json::exception&) {
            fuzz::fail("every analytics line reads back as JSON");
        }
        if (parsed.value("kind", "") != "event") continue;
        const std::string name = parsed.value("name", "");
        const nlohmann::json params = parsed.value("params", nlohmann::json::object());
        if (name == "OfferPayComplete") ++reported.complete;
        if (name == "OfferPayError") {
            ++reported.error;
            reported.errorText = params.value("error", "");
        }
        if (name == "OfferPayComplete" || name == "OfferPayError")
            reported.transactionId = params.value("transactionId", "");
    }
    return reported;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    static fuzz::LoopbackServer server;
    static platform::CurlHttpClient http("Postback");
    server.setReply(std::string(reinterpret_cast<const char*>(data), size));
    (void)server.takeRequests();

    const std::filesystem::path dir = fuzz::FuzzScratch::fresh("postback");
    engine::Engine engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, dir});
    platform::JsonLinesAnalytics backend(dir / "analytics.jsonl");
    FirebaseAnalyticsManager analytics(backend, engine.mainThread(), [] { return nullptr; });
    ReffererInfo record;
    record.parse("src=offerwall&player_id=P%201%2F%C3%A9%26%3D");

    const std::shared_ptr<ClientApi> api = makePostbackClient(http, engine, server.address(), record);
    int reports = 0;
    api->onGetOffer.add(Delegate<>::fromCallable(&reports, [&reports] { ++reports; }));
    api->createOffer();
    // Three attempts, each answered within its time-out, and the pauses between them on the game's clock.
    const auto deadline = std::chrono::steady_clock::now() + 3 * (kAttemptTimeout + std::chrono::seconds(1));
    while (!api->finished() && std::chrono::steady_clock::now() < deadline) {
        if (http.pending() > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        } else {
            engine.tick(1.0);
        }
    }
    fuzz::require(api->finished(), "the report ends");
    fuzz::require(reports == 1, "onGetOffer is raised once");

    const std::vector<std::string> requests = server.takeRequests();
    const std::string status = record.offerInform.at(0).status;
    const Reported reported = readAnalytics(dir / "analytics.jsonl");
    if (status == "complete") {
        fuzz::require(requests.size() == 1 && reported.complete == 1 && reported.error == 0,
                      "a report that is taken ends after one attempt with OfferPayComplete");
    } else {
        fuzz::require(status == "error", "a report ends complete or in error");
        fuzz::require(requests.size() == 3 && reported.complete == 0 && reported.error == 1,
                      "a report that is not taken ends after three attempts with OfferPayError");
        fuzz::require(characters(reported.errorText) <= ClientApi::kMaxErrorCharacters,
                      "the error text is cut to 200 characters");
    }
    fuzz::require(reported.transactionId == api->transactionId(), "the outcome names the last attempt");
    std::set<std::string> lines;
    for (const std::string& line : requests) {
        fuzz::require(line.starts_with("GET /postback/kestrel?playerId=P%201%2F%C3%A9%26%3D&transactionId=") &&
                          line.ends_with("&payout=100&offerId=zumlo_1 HTTP/1.1"),
                      "an attempt is a GET of the postback with the offer's query");
        lines.insert(line);
    }
    fuzz::require(lines.size() == requests.size(), "each attempt has a transaction identifier of its own");
    return 0;
}
