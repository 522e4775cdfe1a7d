#pragma once
// What a simulator run reports: one line per level result and where the run ended.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct LevelResult {
    std::int32_t level = 0;
    bool win = false;
    std::int32_t landings = 0;
    std::int32_t crashes = 0;
    std::int32_t lost = 0;  // at the field's border
    std::int32_t spawned = 0;
    double seconds = 0.0;  // game time from the start of play to the result
};

struct RunReport {
    std::vector<LevelResult> levels;
    std::int32_t profileLevelStart = 0;
    std::int32_t profileLevelEnd = 0;
    // The window the game waited at when the run stopped ("StartLevel", "NoMoreLevels", ...), or "Play"
    // when it stopped with a level in play (after a continue).
    std::string waitingAt;
    std::string dataDir;
    // The run made `dataDir` for itself, and removed it at its end.
    bool dataDirTemporary = false;
    std::uint32_t seed = 0;
    double gameSeconds = 0.0;
    // Offer postback requests sent to the partner's server, retries included.
    std::int32_t postbacksSent = 0;
    // Times the game asked to open the partner application (the simulator opens nothing).
    std::int32_t partnerLaunches = 0;
    // Full-screen ads watched to their end (app-open, interstitial, rewarded).
    std::int32_t adsWatched = 0;
    // The windows the simulator tapped a button in, in order.
    std::vector<std::string> tapped;
    // False when the run could not get where it was asked to go; `failure` says why.
    bool completed = false;
    std::string failure;
};

[[nodiscard]] std::string toJson(const RunReport& report);
[[nodiscard]] std::string toText(const RunReport& report);

}  // namespace sim
