#pragma once
// The player's install-attribution record: where the install came from, the analytics counters and
// the offers made to an offerwall player. Saved with the profile as the member "reffererInfo".
//
// Reporting goes through FirebaseAnalyticsManager's statics, so it reaches the live analytics module.
// Threading: the record belongs to the frame-loop thread (counter increments from other threads are
// handed over through the main-thread queue; see FirebaseAnalyticsManager for the one reader elsewhere).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/analytics/AnalyticsParametr.h"
#include "game/analytics/OfferInformation.h"
#include "game/data/SavedJson.h"

class ReffererInfo {
public:
    // One decoded name/value pair of a query string.
    using QueryPair = std::pair<std::string, std::string>;

    std::optional<std::string> src;        // "offerwall" marks an install from the partner's offerwall
    std::optional<std::string> player_id;  // the player's identifier at the partner
    std::optional<std::string> query;      // the install-referrer text as it was received (as UTF-8 text)
    std::vector<OfferInformation> offerInform;
    std::vector<AnalyticsParametr> analyticsParametrs;

    // Decodes an URL query string (form encoding): pairs split at "&", name and value at the first "=",
    // both percent-decoded with "+" standing for a space. A name given more than once is one pair, in
    // the place of its first appearance, whose values are joined with a comma. Empty pieces ("a=1&&b=2")
    // are skipped; a malformed escape ("%zz", a trailing "%") is kept as it was written. Names and values
    // are UTF-8 text: each ill-formed sequence that the bytes or the escapes give becomes U+FFFD.
    [[nodiscard]] static std::vector<QueryPair> parseQuery(std::string_view text);

    // Takes the install-referrer text of a new player: keeps it, reads "src" and "player_id", and for an
    // offerwall install reports the identity and logs "install_event". Empty text changes nothing. Bytes
    // that are not UTF-8 are kept as U+FFFD, so that the record can always be saved.
    void parse(std::string_view installReferrer);
    // "offerwall" exactly; the partner's tracker writes it in lower case, so anything else is not theirs.
    [[nodiscard]] bool isOfferwall() const;
    // Offerwall players only: the user id (none for an absent or empty "player_id") and one user property
    // per referrer key, in the text's order.
    void setUserProperties() const;
    // "CurrentLevel" and one user property per counter, in list order.
    void UpdateUserParametrs(std::int32_t currentLevel) const;
    static void UpdateUserParametrs(std::int32_t currentLevel, const std::vector<AnalyticsParametr>& counters);

    // Counts one more under `name`; a new name joins the end of the list with count 1. A count stops at
    // the largest 32-bit value.
    void AddParametr(std::string_view name);
    [[nodiscard]] AnalyticsParametr* getAnalyticsParametr(std::string_view name);
    // A new offer numbered after those already made, status "create". The reference is valid until the
    // next offer is made.
    OfferInformation& createOffer();

    friend bool operator==(const ReffererInfo&, const ReffererInfo&) = default;
};

namespace refferer_detail {
template <class BasicJsonType>
BasicJsonType optionalText(const std::optional<std::string>& value) {
    return value ? BasicJsonType(*value) : BasicJsonType(nullptr);
}
template <class BasicJsonType>
void readOptionalText(const BasicJsonType& j, const char* member, std::optional<std::string>& out) {
    auto it = j.find(member);
    if (it == j.end()) return;
    if (it->is_null()) {
        out.reset();
    } else {
        out = it->template get<std::string>();
    }
}
}  // namespace refferer_detail

// Saved form: {"src", "player_id", "query" (text or null), "offerInform": [...], "analyticsParametrs":
// [...]}, in that order. Members missing from the text keep their defaults.
template <class BasicJsonType>
void to_json(BasicJsonType& j, const ReffererInfo& r) {
    j = BasicJsonType::object();
    j["src"] = refferer_detail::optionalText<BasicJsonType>(r.src);
    j["player_id"] = refferer_detail::optionalText<BasicJsonType>(r.player_id);
    j["query"] = refferer_detail::optionalText<BasicJsonType>(r.query);
    j["offerInform"] = BasicJsonType::array();
    for (const OfferInformation& o : r.offerInform) j["offerInform"].push_back(BasicJsonType(o));
    j["analyticsParametrs"] = BasicJsonType::array();
    for (const AnalyticsParametr& p : r.analyticsParametrs) j["analyticsParametrs"].push_back(BasicJsonType(p));
}

template <class BasicJsonType>
void from_json(const BasicJsonType& j, ReffererInfo& r) {
    saved_json::requireObject(j, "reffererInfo");
    refferer_detail::readOptionalText(j, "src", r.src);
    refferer_detail::readOptionalText(j, "player_id", r.player_id);
    refferer_detail::readOptionalText(j, "query", r.query);
    if (auto it = j.find("offerInform"); it != j.end() && !it->is_null()) {
        r.offerInform = it->template get<std::vector<OfferInformation>>();
    }
    if (auto it = j.find("analyticsParametrs"); it != j.end() && !it->is_null()) {
        r.analyticsParametrs = it->template get<std::vector<AnalyticsParametr>>();
    }
}
