#pragma once
// How a won level went, in one to three stars, and the best stars of each level.
//
// The rule: three stars when no airplane was lost; two when the losses stay within half of the losses
// the level allows (count_start - count_complete), rounded up; one for any other win. A level won after
// a continue has always lost more than it allows, so it earns one star; a level that allows no loss
// earns one star for any loss.
//
// The best stars of each level are kept in the preference store under "BestStars" followed by the level
// number ("BestStars3"), never in the profile. A stored value that is not 1 to 3 counts as none.

#include <cstdint>
#include <string>

namespace engine {
class Preferences;
}

class LevelStars {
public:
    static constexpr const char* kBestKeyPrefix = "BestStars";
    static constexpr int kMaxStars = 3;

    [[nodiscard]] static int forResult(std::int32_t lost, std::int32_t allowed);

    [[nodiscard]] static std::string bestKey(std::int32_t level);
    // The best kept for the level; 0 when none is.
    [[nodiscard]] static int best(const engine::Preferences& preferences, std::int32_t level);
    // Keeps `stars` as the level's best when it beats the best kept so far, and saves the store then.
    // Returns the level's best afterwards.
    static int keepBest(engine::Preferences& preferences, std::int32_t level, int stars);
};
