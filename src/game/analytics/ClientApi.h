#pragma once
// The offer postback: tells the partner's server that an offerwall player has earned an offer, with an
// HTTP GET to "<endpoint>/postback/kestrel?playerId=..&transactionId=..&gaid=..&payout=100&offerId=..".
// Values are percent-encoded; every attempt has a transaction identifier (a random UUID) of its own.
//
// An attempt succeeds when the server answers with a status below 400, whatever the length of its text
// and whether or not the rest of the answer arrives. A failed attempt (network error, error status, or no
// answer within attemptTimeout) is tried again 5 seconds later, on a delayed call that ignores the time
// scale, until maxCountError attempts have failed. The outcome goes to the offer's status ("complete" or
// "error"), to analytics ("OfferPayComplete" / "OfferPayError") and to the listeners of onGetOffer, which
// is raised exactly once per offer.
//
// The time-out is ours, not the partner's: without it a server that never answers would keep the
// "Loader" window up for ever. It runs on the HTTP client's real clock, not on the game's, because the
// simulator's virtual clock races far ahead of any network.
//
//   auto api = ClientApi::create(ClientApi::Environment::fromHub(http));
//   api->onGetOffer.add(Delegate<>::make<&MyWindow::done>(this));
//   api->createOffer();
//
// A ClientApi is shared: the request in flight and the pending retry keep it alive until it has
// reported, so the window may drop its reference as soon as it likes.
//
// Threading: frame-loop thread only. The HTTP client answers on its own thread; the answer is handed to
// the frame loop through the engine's main-thread queue, so the client must be stopped before the engine
// goes away.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/tween/TweenService.h"
#include "game/analytics/OfferInformation.h"
#include "game/core/Notification.h"
#include "platform/http/HttpClient.h"

namespace engine {
class Engine;
}
class ReffererInfo;

class ClientApi : public std::enable_shared_from_this<ClientApi> {
public:
    static constexpr std::string_view kPath = "/postback/kestrel";
    static constexpr std::string_view kPayout = "100";
    static constexpr float kRetryDelaySeconds = 5.0f;
    static constexpr std::chrono::milliseconds kAttemptTimeout{15000};
    // A failed attempt's text (the network error, or the server's text) is cut to this many characters
    // in the log and in "OfferPayError".
    static constexpr std::size_t kMaxErrorCharacters = 200;

    struct Environment {
        platform::HttpClient* http = nullptr;
        // Its tween service runs the retries, its main-thread queue receives the answers.
        engine::Engine* engine = nullptr;
        // Scheme, host and optional port of the partner's server; a trailing "/" is ignored.
        std::string endpoint = defaultEndpoint();
        // Read at every attempt: the player's attribution record (none: nothing to report on) and the
        // advertising identifier (empty when unknown).
        std::function<ReffererInfo*()> referrer;
        std::function<std::string()> advertisingId;
        // Puts the profile on the device; called when the offer is made and when its status changes, so
        // that neither waits for some later save. None: nothing is saved.
        std::function<void()> saveProfile;
        std::chrono::milliseconds attemptTimeout = kAttemptTimeout;

        // The hub's profile and ad manager, looked up at each use, and the current engine.
        [[nodiscard]] static Environment fromHub(platform::HttpClient& http, std::string endpoint = defaultEndpoint());
    };

    // Throws std::invalid_argument without an HTTP client or an engine.
    [[nodiscard]] static std::shared_ptr<ClientApi> create(Environment environment);
    // The build's setting KESTREL_POSTBACK_URL.
    [[nodiscard]] static std::string defaultEndpoint();
    // The request address of one attempt.
    [[nodiscard]] static std::string postbackUrl(std::string_view endpoint, std::string_view playerId,
                                                 std::string_view transactionId, std::string_view gaid,
                                                 std::string_view offerId);

    ~ClientApi();
    ClientApi(const ClientApi&) = delete;
    ClientApi& operator=(const ClientApi&) = delete;

    std::int32_t maxCountError = 3;
    std::int32_t errorCount = 0;
    Notification<> onGetOffer;

    // Makes a new offer in the attribution record and reports it. Once per ClientApi. Without a record
    // (no profile) nothing is sent and onGetOffer is raised at once, so that the caller still goes on.
    void createOffer();
    // Sends one attempt. Ignored (with a warning) before createOffer(), while an attempt or its retry is
    // pending, and after the report has ended.
    void get();

    // The offer being reported, as it stands in the attribution record; none before createOffer() or
    // when the record is gone.
    [[nodiscard]] OfferInformation* offer() const;
    // The last attempt's transaction identifier.
    [[nodiscard]] const std::string& transactionId() const { return transactionId_; }
    [[nodiscard]] bool finished() const { return phase_ == Phase::Finished; }

private:
    enum class Phase { NoOffer, Idle, Sending, WaitingToRetry, Finished };

    struct Attempt {
        std::string transactionId;
        std::string gaid;
    };

    explicit ClientApi(Environment environment);

    void send();
    void onAnswer(const Attempt& attempt, const platform::HttpResult& result);
    void onFailure(const Attempt& attempt, const std::string& text);
    void setOfferStatus(const char* status) const;
    void saveProfile() const;
    void finish();

    Environment env_;
    Phase phase_ = Phase::NoOffer;
    std::int32_t offerId_ = 0;
    std::string offerName_;
    std::string transactionId_;
    engine::TweenHandle retry_;
};
