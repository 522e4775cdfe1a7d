/*
 * Rates a win by its losses and keeps each level's best in the preferences. keepBest() compares
 * with the value filtered by best(), so an out-of-range entry counts as 0 and the next valid
 * result replaces it.
 */
#include "game/ui/LevelStars.h"

#include <algorithm>

#include "engine/io/Preferences.h"

int LevelStars::forResult(std::int32_t lost, std::int32_t allowed) {
    if (lost <= 0) return 3;
    // Adding 1 before halving rounds up: 5 allowed gives 3, so 3 losses earn two stars and 4 earn
    // one.
    const std::int32_t halfAllowed = (std::max<std::int32_t>(allowed, 0) + 1) / 2;
    return lost <= halfAllowed ? 2 : 1;
}

std::string LevelStars::bestKey(std::int32_t level) {
    return kBestKeyPrefix + std::to_string(level);
}

int LevelStars::best(const engine::Preferences& preferences, std::int32_t level) {
    const std::int32_t kept = preferences.getInt(bestKey(level), 0);
    return kept >= 1 && kept <= kMaxStars ? kept : 0;
}

int LevelStars::keepBest(engine::Preferences& preferences, std::int32_t level, int stars) {
    const int before = best(preferences, level);
    if (stars < 1 || stars > kMaxStars || stars <= before) return before;
    preferences.setInt(bestKey(level), stars);
    preferences.save();
    return stars;
}
