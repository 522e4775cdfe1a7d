#pragma once
// The ad-unit identifiers of the game, one per format, packaged as the text resource "config/adunits".
// Config reads it at start-up; the ad controllers read their unit from it at every load.

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

// The authoring-side source an AdUnits record is filled from (its own field names and order).
struct GoogleMobileAdUnit {
    std::string appID;
    std::string rewardID;
    std::string nativeID;
    std::string bannerID;
    std::string interID;
    std::string openAppID;
};

class AdUnits {
public:
    // Where Save() writes, under the data directory.
    static constexpr std::string_view kSavePath = "resources/config/adunits.json";

    std::string AppId;  // carried for the build; no game logic reads it
    std::string AdUnitReward;
    std::string AdUnitAppOpen;
    std::string AdUnitBanner;
    std::string AdUnitInter;
    std::string AdUnitNative;

    // Reads the six keys; other keys are ignored, and a key that is missing or not a text leaves its field
    // empty (logged, since a unit that is not a text is a packaging mistake). Throws when `json` is not an
    // object.
    [[nodiscard]] static AdUnits fromJson(const nlohmann::json& json);
    // Indented JSON, keys in field order.
    [[nodiscard]] std::string toJsonText() const;

    // Authoring: copies the asset's identifiers; none changes nothing.
    void setConfig(const GoogleMobileAdUnit* googleMobileAdUnit);
    // Authoring: writes toJsonText() to kSavePath under `dataDirectory`, replacing the file. A failure is
    // written to the debug log and leaves the old file as it was; returns whether it was written.
    bool Save(const std::filesystem::path& dataDirectory) const;

    friend bool operator==(const AdUnits&, const AdUnits&) = default;
};
