#pragma once
// One named analytics counter of the player's attribution record; the whole list is saved with the
// profile and mirrored into analytics user properties.

#include <cstdint>
#include <string>

#include "game/data/SavedJson.h"

class AnalyticsParametr {
public:
    // The counter names. They are not saved: only the name and count of each counted entry are.
    static constexpr const char* TotalLevelSeen = "TotalLevelSeen";
    static constexpr const char* TotalLevelSkip = "TotalLevelSkip";
    static constexpr const char* TotalLevelWon = "TotalLevelWon";
    static constexpr const char* TotalBannerAdsShown = "TotalBannerAdsShown";
    // Shorter than the field's name on purpose: this is the user-property name the reports already use.
    static constexpr const char* TotalInterstitialAdsShown = "TotalInterAdsShown";
    static constexpr const char* TotalRewardedAdsShown = "TotalRewardedAdsShown";

    AnalyticsParametr() = default;
    AnalyticsParametr(std::string counterName, std::int32_t counterValue)
        : name(std::move(counterName)), count(counterValue) {}

    std::string name;
    std::int32_t count = 0;

    friend bool operator==(const AnalyticsParametr&, const AnalyticsParametr&) = default;
};

// Saved form: {"name": text, "count": number}. Members missing from the text keep their defaults.
template <class BasicJsonType>
void to_json(BasicJsonType& j, const AnalyticsParametr& p) {
    j = BasicJsonType::object();
    j["name"] = p.name;
    j["count"] = p.count;
}

template <class BasicJsonType>
void from_json(const BasicJsonType& j, AnalyticsParametr& p) {
    saved_json::requireObject(j, "analyticsParametrs entry");
    if (auto it = j.find("name"); it != j.end() && !it->is_null()) p.name = it->template get<std::string>();
    if (auto it = j.find("count"); it != j.end()) p.count = saved_json::int32(*it, "count");
}
