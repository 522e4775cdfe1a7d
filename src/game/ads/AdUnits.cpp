/*
 * Moves ad-unit identifiers between JSON, a settings object and a file on disk. fromJson() and
 * toJsonText() must use the same keys, or a unit written by Save() is lost when the file is read
 * back.
 */
#include "game/ads/AdUnits.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/io/Log.h"

namespace {

// A missing key is passed over silently and a value of the wrong type is logged; both leave `out`
// as it was.
void readUnit(const nlohmann::json& json, const char* key, std::string& out) {
    auto it = json.find(key);
    if (it == json.end()) return;
    if (!it->is_string()) {
        engine::log::warning(std::string("config/adunits: \"") + key + "\" is not a text; the unit stays empty");
        return;
    }
    out = it->get<std::string>();
}

}  // namespace

AdUnits AdUnits::fromJson(const nlohmann::json& json) {
    // Only a wrong top-level type throws; a bad single unit costs just that unit.
    if (!json.is_object()) throw std::invalid_argument("the ad-unit configuration must be one JSON object");
    AdUnits units;
    readUnit(json, "AppId", units.AppId);
    readUnit(json, "AdUnitReward", units.AdUnitReward);
    readUnit(json, "AdUnitAppOpen", units.AdUnitAppOpen);
    readUnit(json, "AdUnitBanner", units.AdUnitBanner);
    readUnit(json, "AdUnitInter", units.AdUnitInter);
    readUnit(json, "AdUnitNative", units.AdUnitNative);
    return units;
}

std::string AdUnits::toJsonText() const {
    // The ordered type keeps the keys in the sequence written here, where plain json would sort
    // them.
    nlohmann::ordered_json j;
    j["AppId"] = AppId;
    j["AdUnitReward"] = AdUnitReward;
    j["AdUnitAppOpen"] = AdUnitAppOpen;
    j["AdUnitBanner"] = AdUnitBanner;
    j["AdUnitInter"] = AdUnitInter;
    j["AdUnitNative"] = AdUnitNative;
    return j.dump(4);
}

void AdUnits::setConfig(const GoogleMobileAdUnit* googleMobileAdUnit) {
    // Null changes nothing; otherwise all the units are overwritten, even by empty ids.
    if (!googleMobileAdUnit) return;
    AppId = googleMobileAdUnit->appID;
    AdUnitReward = googleMobileAdUnit->rewardID;
    AdUnitAppOpen = googleMobileAdUnit->openAppID;
    AdUnitBanner = googleMobileAdUnit->bannerID;
    AdUnitInter = googleMobileAdUnit->interID;
    AdUnitNative = googleMobileAdUnit->nativeID;
}

bool AdUnits::Save(const std::filesystem::path& dataDirectory) const {
    const std::filesystem::path file = dataDirectory / kSavePath;
    // The temporary file sits in the target's own folder, so the rename need not cross file
    // systems.
    const std::filesystem::path temporary = file.string() + ".tmp";
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        engine::log::debug("AdUnits.Save: " + ec.message());
        return false;
    }
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << toJsonText();
        // Flushed before the test, so an error in writing buffered text shows in the stream's
        // state.
        out.flush();
        if (!out) {
            engine::log::debug("AdUnits.Save: cannot write " + temporary.string());
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // Written beside and renamed over, so a failed write never leaves half a file in place.
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        // Logged before the clean-up, because remove() overwrites `ec`.
        engine::log::debug("AdUnits.Save: " + ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}
