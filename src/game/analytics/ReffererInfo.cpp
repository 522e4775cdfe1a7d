/*
 * Turns install-referrer text into a record and passes it on to analytics. parse stores the
 * repaired text, splits it with parseQuery and, for an offerwall install only, sends the user id
 * and properties before it logs the install event; setUserProperties splits the stored text again,
 * so query must be set first. Apart from that, named counters are kept in a list and sent as user
 * properties, and offers are numbered by their place in their list.
 */
#include "game/analytics/ReffererInfo.h"

#include <algorithm>
#include <limits>

#include "engine/io/Utf8.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/FirebaseAnalyticsManager.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one name or value, so it must run after the split: an escaped "&" or "=" is then plain
// text and no longer separates anything.
std::string decodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // Two hex digits make one byte: "%2C" gives 2 * 16 + 12 = 44, a comma. A "%" with
            // fewer than two characters after it fails the check above and is copied.
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::vector<ReffererInfo::QueryPair> ReffererInfo::parseQuery(std::string_view text) {
    std::vector<QueryPair> pairs;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        // Without another "&" the rest becomes empty, which ends the loop after this piece.
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (piece.empty()) continue;

        const std::size_t eq = piece.find('=');
        // Escapes may decode to any bytes; only text goes on to the profile and to analytics.
        std::string name = engine::utf8::repaired(decodeComponent(piece.substr(0, eq)));
        std::string value = eq == std::string_view::npos
                                ? std::string{}
                                : engine::utf8::repaired(decodeComponent(piece.substr(eq + 1)));

        // "a=1&b=2&a=3" gives a = "1,3" and then b = "2". Names are compared after decoding, so
        // "%61" and "a" are the same name.
        auto same = std::find_if(pairs.begin(), pairs.end(), [&](const QueryPair& p) { return p.first == name; });
        if (same == pairs.end()) {
            pairs.emplace_back(std::move(name), std::move(value));
        } else {
            same->second += ',';
            same->second += value;
        }
    }
    return pairs;
}

namespace {
const char* const kOfferwall = "offerwall";

std::optional<std::string> valueOf(const std::vector<ReffererInfo::QueryPair>& pairs, std::string_view key) {
    for (const auto& [name, value] : pairs)
        if (name == key) return value;
    return std::nullopt;
}
}  // namespace

void ReffererInfo::parse(std::string_view installReferrer) {
    if (installReferrer.empty()) return;
    query = engine::utf8::repaired(installReferrer);
    const std::vector<QueryPair> pairs = parseQuery(*query);
    // A key that the text lacks comes back as nullopt and clears the field, while a bare "src"
    // gives an empty string.
    src = valueOf(pairs, "src");
    player_id = valueOf(pairs, "player_id");
    if (!isOfferwall()) return;
    setUserProperties();
    FirebaseAnalyticsManager::LogEventWithoutRefresh(AnalyticsEvents::InstallEvent);
}

bool ReffererInfo::isOfferwall() const {
    return src && *src == kOfferwall;
}

void ReffererInfo::setUserProperties() const {
    if (!isOfferwall()) return;
    // No identifier is better than an empty one, which the service would take as a real id.
    if (player_id && !player_id->empty()) FirebaseAnalyticsManager::SetUserId(*player_id);
    for (const auto& [name, value] : parseQuery(query.value_or(std::string{})))
        FirebaseAnalyticsManager::SetUserProperty(name, value);
}

void ReffererInfo::UpdateUserParametrs(std::int32_t currentLevel) const {
    UpdateUserParametrs(currentLevel, analyticsParametrs);
}

void ReffererInfo::UpdateUserParametrs(std::int32_t currentLevel, const std::vector<AnalyticsParametr>& counters) {
    FirebaseAnalyticsManager::SetUserProperty(AnalyticsUserProperties::CurrentLevel, std::to_string(currentLevel));
    for (const AnalyticsParametr& counter : counters)
        FirebaseAnalyticsManager::SetUserProperty(counter.name, std::to_string(counter.count));
}

// The pointer leads into the vector, so it holds only until AddParametr appends a new name.
AnalyticsParametr* ReffererInfo::getAnalyticsParametr(std::string_view name) {
    for (AnalyticsParametr& counter : analyticsParametrs)
        if (counter.name == name) return &counter;
    return nullptr;
}

void ReffererInfo::AddParametr(std::string_view name) {
    if (AnalyticsParametr* counter = getAnalyticsParametr(name)) {
        // A counter that has reached the top stays there rather than turning negative.
        if (counter->count < std::numeric_limits<std::int32_t>::max()) ++counter->count;
    } else {
        analyticsParametrs.emplace_back(std::string(name), 1);
    }
}

OfferInformation& ReffererInfo::createOffer() {
    // With two offers in the list the next one is number 3; numbers stay distinct as long as none
    // is taken out.
    const auto number = static_cast<std::int32_t>(offerInform.size()) + 1;
    return offerInform.emplace_back(number, "create");
}
