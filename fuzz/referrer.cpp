// Fuzz target: the install referrer of a new player through ReffererInfo.parse, with the live analytics
// module over the desktop backend (the JSON-lines file), as the preloader hands it over.
//
// Properties: an empty text changes nothing; otherwise the record keeps the text as UTF-8 and its "src"
// and "player_id" are those of the text's query; whatever the record holds then is saved with the
// profile and loads back equal (the property that a referrer that was not UTF-8 once broke), and taking
// the kept text again gives the same record; "install_event" is logged exactly for an offerwall install;
// and every line the analytics file got reads back as JSON.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/core/MainThreadQueue.h"
#include "engine/io/Utf8.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/analytics/ReffererInfo.h"
#include "game/data/JsonSerializer.h"
#include "game/data/UserProfileCordova.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "support/FuzzScratch.h"
#include "support/FuzzSupport.h"
#include "support/StoredProfile.h"

namespace {

std::optional<std::string> valueOf(const std::vector<ReffererInfo::QueryPair>& pairs, std::string_view key) {
    for (const ReffererInfo::QueryPair& pair : pairs)
        if (pair.first == key) return pair.second;
    return std::nullopt;
}

// How many "install_event" lines the analytics file holds; every line must read as JSON.
int installEvents(const std::filesystem::path& file) {
    std::ifstream in(file);
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        nlohmann::json parsed;
        try {
            parsed = nlohmann::json::parse(line);
        } catch (const nlohmann::json::exception&) {
            fuzz::fail("every analytics line reads back as JSON");
        }
        if (parsed.value("kind", "") == "event" && parsed.value("name", "") == "install_event") ++found;
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path dir = fuzz::FuzzScratch::fresh("referrer");
    const std::filesystem::path log = dir / "analytics.jsonl";

    ReffererInfo record;
    {
        platform::JsonLinesAnalytics backend(log);
        engine::MainThreadQueue frameLoop;
        FirebaseAnalyticsManager analytics(backend, frameLoop, [] { return nullptr; });
        record.parse(text);
    }

    if (text.empty()) {
        fuzz::require(record == ReffererInfo{}, "an empty referrer changes nothing");
        return 0;
    }
    fuzz::require(record.query.has_value() && engine::utf8::isValid(*record.query), "the referrer is kept as UTF-8");
    fuzz::require(*record.query == engine::utf8::repaired(text), "the referrer is kept as it came, as text");
    const std::vector<ReffererInfo::QueryPair> pairs = ReffererInfo::parseQuery(*record.query);
    fuzz::require(record.src == valueOf(pairs, "src") && record.player_id == valueOf(pairs, "player_id"),
                  "src and player_id are the query's");
    for (const ReffererInfo::QueryPair& pair : pairs)
        fuzz::require(engine::utf8::isValid(pair.first) && engine::utf8::isValid(pair.second),
                      "the query's names and values are UTF-8");
    fuzz::require(installEvents(log) == (record.isOfferwall() ? 1 : 0),
                  "install_event is logged for an offerwall install");

    UserProfileCordova profile;
    profile.level = 1;
    profile.options = std::make_shared<OptionsGame>();
    profile.reffererInfo = std::make_shared<ReffererInfo>(record);
    JsonSerializer serializer;
    std::ostringstream out;
    fuzz::require(serializer.Serialize(profile, out, TextEncoding::UTF8), "the attributed profile can be saved");
    std::istringstream in(out.str());
    const std::optional<UserProfileCordova> loaded = serializer.Deserialize<UserProfileCordova>(in, TextEncoding::UTF8);
    fuzz::require(loaded && fuzz::sameProfile(profile, *loaded), "the attributed profile loads back equal");

    ReffererInfo again;
    again.parse(*record.query);
    fuzz::require(again == record, "taking the kept referrer again gives the same record");
    return 0;
}
