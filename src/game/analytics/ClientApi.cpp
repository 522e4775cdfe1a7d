/*
 * Reports one offer to the partner's server and carries the outcome to the profile, analytics and
 * the waiting listeners. createOffer() records the offer and starts the first attempt. Each answer
 * travels from the HTTP callback through the main-thread queue to onAnswer(), which completes the
 * report or hands over to onFailure() for a delayed retry. phase_ guards createOffer(), get() and
 * onAnswer(), so a single attempt is pending at a time. The attribution record is looked up again
 * at each use, and a missing one is tolerated.
 */
#include "game/analytics/ClientApi.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Utf8.h"
#include "game/ads/AdManager.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/analytics/ReffererInfo.h"
#include "game/core/GameManager.h"
#include "game/data/DatabaseManager.h"
#include "game/data/UserData.h"
#include "kestrel/Settings.h"
#include "platform/crypto/SecureRandom.h"

namespace {

constexpr const char* kStatusComplete = "complete";
constexpr const char* kStatusError = "error";

// At most `characters` characters of `text`, never cutting one in two. The text is made UTF-8 first, each
// ill-formed sequence one U+FFFD, so that what is counted is what the log and analytics get: a stray byte
// of a sequence is a character of its own, not a part of the one before.
std::string cutToCharacters(const std::string& text, std::size_t characters) {
    std::string valid = engine::utf8::repaired(text);
    std::size_t seen = 0;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        // Continuation bytes have the form 10xxxxxx, so only the first byte of a character counts:
        // 61 C3 A9 is three bytes but two characters.
        if ((byte & 0xC0) == 0x80) continue;  // inside a character
        // Tested before counting, so the cut falls on the first byte of the first character too
        // many. With a limit of 2, "abc" stops at i = 2 and gives "ab", while "ab" runs out the
        // loop and comes back whole.
        if (seen == characters) return valid.substr(0, i);
        ++seen;
    }
    return valid;
}

// What a failed attempt says about itself, short enough for a log line and an analytics parameter: the
// network error when the transfer broke off, else the server's text when it sent one, else the status.
std::string failureText(const platform::HttpResult& result) {
    std::string text;
    if (result.networkFailed || result.body.empty()) {
        // Both the body and the error can be empty; the fixed text keeps the log line and the
        // analytics parameter from ending in nothing.
        text = result.error.empty() ? std::string("no answer") : result.error;
    } else {
        text = result.body;
    }
    return cutToCharacters(text, ClientApi::kMaxErrorCharacters);
}

}  // namespace

ClientApi::Environment ClientApi::Environment::fromHub(platform::HttpClient& http, std::string endpoint) {
    Environment env;
    // Only the address is kept, so the client must outlive the attempts made through it.
    env.http = &http;
    env.engine = &engine::Engine::current();
    env.endpoint = std::move(endpoint);
    // The three callbacks capture nothing and ask for the hub at each call, so once it is gone
    // they give null, an empty string or no save.
    env.referrer = []() -> ReffererInfo* {
        GameManager* hub = GameManager::InstanceIfAlive();
        return hub && hub->userData ? hub->userData->reffererInfo.get() : nullptr;
    };
    env.advertisingId = []() -> std::string {
        GameManager* hub = GameManager::InstanceIfAlive();
        return hub && hub->adManager ? hub->adManager->advertisingID : std::string{};
    };
    env.saveProfile = [] {
        GameManager* hub = GameManager::InstanceIfAlive();
        if (hub && hub->database) hub->database->SaveUserData(false, {}, {});
    };
    return env;
}

std::shared_ptr<ClientApi> ClientApi::create(Environment environment) {
    if (!environment.http) throw std::invalid_argument("ClientApi needs an HTTP client to send the postback with");
    if (!environment.engine) throw std::invalid_argument("ClientApi needs the engine for its retries and answers");
    // The constructor is private, which rules out std::make_shared. Shared ownership must exist
    // before send() runs, because shared_from_this() throws without it.
    return std::shared_ptr<ClientApi>(new ClientApi(std::move(environment)));
}

std::string ClientApi::defaultEndpoint() {
    return KESTREL_POSTBACK_URL;
}

// All trailing slashes go because kPath starts with one: "host//" becomes
// "host/postback/kestrel?...". Each value is encoded on its own, so an "&" or "=" inside a player
// id cannot start another parameter.
std::string ClientApi::postbackUrl(std::string_view endpoint, std::string_view playerId, std::string_view transactionId,
                                   std::string_view gaid, std::string_view offerId) {
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.remove_suffix(1);
    std::string url(endpoint);
    url += kPath;
    url += "?playerId=" + platform::percentEncode(playerId);
    url += "&transactionId=" + platform::percentEncode(transactionId);
    url += "&gaid=" + platform::percentEncode(gaid);
    url += "&payout=" + platform::percentEncode(kPayout);
    url += "&offerId=" + platform::percentEncode(offerId);
    return url;
}

ClientApi::ClientApi(Environment environment) : env_(std::move(environment)) {}

ClientApi::~ClientApi() = default;

void ClientApi::createOffer() {
    if (phase_ != Phase::NoOffer) {
        engine::log::warning("ClientApi: createOffer() called again; one ClientApi reports one offer");
        return;
    }
    ReffererInfo* record = env_.referrer ? env_.referrer() : nullptr;
    if (!record) {
        // Nothing can be reported, but the window waiting on us must still move on.
        engine::log::error("ClientApi: no attribution record to make the offer in; nothing reported");
        // Raises onGetOffer from inside createOffer(), so listeners must be added before that
        // call. offerId_ stays 0, so offer() gives null although finished() is true.
        finish();
        return;
    }
    const OfferInformation& made = record->createOffer();
    // The id and name are copied and the reference is dropped; later look-ups find the offer again
    // by its id.
    offerId_ = made.id;
    offerName_ = made.getOfferName();
    // get() sends only from Idle, so the phase must change first. The save is requested before the
    // request goes out, so the new offer does not depend on an answer arriving.
    phase_ = Phase::Idle;
    saveProfile();
    get();
}

void ClientApi::get() {
    switch (phase_) {
        // createOffer() and the retry set Idle just before they call get(), so a call from
        // elsewhere normally ends in one of the cases below.
        case Phase::Idle:
            send();
            return;
        case Phase::NoOffer:
            engine::log::warning("ClientApi: get() before createOffer(); there is no offer to report");
            return;
        case Phase::Sending:
        case Phase::WaitingToRetry:
            engine::log::warning("ClientApi: get() while an attempt is pending; ignored");
            return;
        case Phase::Finished:
            engine::log::warning("ClientApi: get() after the report has ended; ignored");
            return;
    }
}

void ClientApi::send() {
    // Must be set before the request leaves, since onAnswer() drops an answer that finds any other
    // phase.
    phase_ = Phase::Sending;
    Attempt attempt;
    attempt.gaid = env_.advertisingId ? env_.advertisingId() : std::string{};
    try {
        attempt.transactionId = platform::crypto::randomUuid();
    } catch (const std::exception& e) {
        // Without an identifier nothing is sent, yet it counts as a failed attempt and follows the
        // same retry path. Clearing the member keeps transactionId() from showing the previous
        // attempt's value.
        transactionId_.clear();
        onFailure(attempt, cutToCharacters(std::string("no transaction identifier: ") + e.what(), kMaxErrorCharacters));
        return;
    }
    transactionId_ = attempt.transactionId;

    const ReffererInfo* record = env_.referrer ? env_.referrer() : nullptr;
    // A record that has gone since createOffer() does not stop the attempt; the player id is then
    // sent empty.
    const std::string playerId = record && record->player_id ? *record->player_id : std::string{};
    const std::string url = postbackUrl(env_.endpoint, playerId, attempt.transactionId, attempt.gaid, offerName_);

    // The callback runs on the client's thread, so it only posts, and phase_ and the profile are
    // touched on the frame loop alone. Both lambdas hold self, which keeps this object alive until
    // the answer is handled.
    engine::MainThreadQueue* frameLoop = &env_.engine->mainThread();
    std::shared_ptr<ClientApi> self = shared_from_this();
    env_.http->get(
        url,
        [frameLoop, self, attempt](const platform::HttpResult& result) {
            frameLoop->post([self, attempt, result] { self->onAnswer(attempt, result); });
        },
        platform::HttpOptions{env_.attemptTimeout});
}

void ClientApi::onAnswer(const Attempt& attempt, const platform::HttpResult& result) {
    if (phase_ != Phase::Sending) return;
    if (!result.ok) {
        onFailure(attempt, failureText(result));
        return;
    }
    engine::log::info("GetRequest " + result.body);
    // Comes before finish(), so a listener of onGetOffer that reads offer() already sees the final
    // status.
    setOfferStatus(kStatusComplete);
    FirebaseAnalyticsManager::LogEvent(
        AnalyticsEvents::OfferPayComplete,
        {platform::AnalyticsParam::text(AnalyticsParams::TransactionId, attempt.transactionId),
         platform::AnalyticsParam::text(AnalyticsParams::OfferId, offerName_),
         platform::AnalyticsParam::text(AnalyticsParams::Gaid, attempt.gaid)});
    finish();
}

void ClientApi::onFailure(const Attempt& attempt, const std::string& text) {
    // With maxCountError at 3, failures 1 and 2 each schedule a retry, while the third fails the
    // test 3 < 3 and ends the report: at most three attempts and two waits.
    ++errorCount;
    engine::log::warning("ClientApi: postback of " + offerName_ + " failed (" + std::to_string(errorCount) + " of " +
                         std::to_string(maxCountError) + "): " + text);
    if (errorCount < maxCountError) {
        phase_ = Phase::WaitingToRetry;
        std::shared_ptr<ClientApi> self = shared_from_this();
        retry_ = env_.engine->tweens().delayedCall(
            kRetryDelaySeconds,
            [self] {
                // get() refuses to send in WaitingToRetry, so the phase goes back to Idle first.
                self->phase_ = Phase::Idle;
                self->get();
            },
            true);
        return;
    }
    setOfferStatus(kStatusError);
    engine::log::error("ClientApi: postback of " + offerName_ + " given up: " + text);
    FirebaseAnalyticsManager::LogEvent(
        AnalyticsEvents::OfferPayError,
        {platform::AnalyticsParam::text(AnalyticsParams::TransactionId, attempt.transactionId),
         platform::AnalyticsParam::text(AnalyticsParams::OfferId, offerName_),
         platform::AnalyticsParam::text(AnalyticsParams::Gaid, attempt.gaid),
         platform::AnalyticsParam::text(AnalyticsParams::Error, text)});
    finish();
}

OfferInformation* ClientApi::offer() const {
    // Ids start at 1, so 0 means that no offer has been made yet.
    if (offerId_ == 0 || !env_.referrer) return nullptr;
    ReffererInfo* record = env_.referrer();
    if (!record) return nullptr;
    // Offers are numbered by their place in the list, so this is normally the first look.
    const auto index = static_cast<std::size_t>(offerId_ - 1);
    // Id 3 is looked for at index 2. The id is compared as well because a list with gaps or
    // another order would hold a different offer there; the scan below covers that case.
    if (index < record->offerInform.size() && record->offerInform[index].id == offerId_) {
        return &record->offerInform[index];
    }
    for (OfferInformation& o : record->offerInform)
        if (o.id == offerId_) return &o;
    return nullptr;
}

void ClientApi::setOfferStatus(const char* status) const {
    // The pointer leads into the record's own list, so it is fetched for each change and not kept.
    if (OfferInformation* o = offer()) {
        o->status = status;
        saveProfile();
    } else {
        engine::log::warning("ClientApi: " + offerName_ + " is no longer in the attribution record; status " + status +
                             " not kept");
    }
}

void ClientApi::saveProfile() const {
    if (env_.saveProfile) env_.saveProfile();
}

void ClientApi::finish() {
    // Set before raising, so listeners see finished() as true and a get() or createOffer() from
    // one of them is refused with a warning.
    phase_ = Phase::Finished;
    onGetOffer.raise();
}
