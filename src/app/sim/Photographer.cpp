/*
 * Checks three occasions after a frame (a window, an ad, the play clock) and remembers for each
 * what was last pictured, so it is not taken twice. The memory is set before the picture is taken,
 * so a failed one is not tried again, and a failure ends the frame's checks.
 */
#include "app/sim/Photographer.h"

#include <optional>

#include "app/sim/LevelObserver.h"
#include "app/sim/Screenshots.h"
#include "engine/core/Engine.h"
#include "game/level/Board.h"
#include "game/ui/BaseWindow.h"
#include "platform/ads/HouseAdNetwork.h"

namespace sim {
namespace {

// Game seconds between two pictures of a level in play.
constexpr double kPlayShotSeconds = 5.0;
// A full-screen ad is pictured this far into its countdown, so the ring shows it running.
constexpr double kAdShotSeconds = 1.0;

}  // namespace

bool Photographer::afterFrame(engine::Engine& engine, double now, const BaseWindow* waiting, bool windowShown,
                              const platform::HouseAdNetwork* ads, const LevelObserver& level) {
    if (waiting) {
        const engine::ObjectId id = waiting->gameObject().objectId();
        if (!(id == shotWindow_)) {
            shotWindow_ = id;
            if (!shoot(engine, waiting->gameObject().name())) return false;
        }
    } else if (!windowShown) {
        // A window shown again later (the same object) is a new opening.
        shotWindow_ = {};
    }

    // An ad whose countdown runs out before its first second is pictured at its end. shotAd_ is
    // cleared once a frame finds no ad.
    const std::optional<platform::HousePresentation> ad = ads ? ads->currentPresentation() : std::nullopt;
    if (!ad) {
        shotAd_ = false;
    } else if (!shotAd_ && (ad->elapsedSeconds >= kAdShotSeconds || ad->secondsLeft <= 0.0)) {
        shotAd_ = true;
        const char* kind = ad->format == platform::AdFormat::Rewarded  ? "ad-rewarded"
                           : ad->format == platform::AdFormat::AppOpen ? "ad-appopen"
                                                                       : "ad-interstitial";
        if (!shoot(engine, kind)) return false;
    }

    const Board* board = level.board();
    if (!level.inPlay() || !board || board->levelStatus != LevelStatus::PLAY) return true;
    const double start = level.attemptStart();
    // The small addend lets 4.9999999 s count as step 1 instead of 0.
    const int step = static_cast<int>((now - start) / kPlayShotSeconds + 1e-6);
    // A new attempt starts its steps over, though shotStep_ may be higher. After a jump from 4 s
    // to 16 s just step 3 is pictured, labelled t15.
    if (step > 0 && (start != shotAttempt_ || step > shotStep_)) {
        shotAttempt_ = start;
        shotStep_ = step;
        return shoot(engine, "play-level" + std::to_string(level.level()) + "-t" +
                                 std::to_string(static_cast<int>(step * kPlayShotSeconds)));
    }
    return true;
}

bool Photographer::shoot(engine::Engine& engine, const std::string& label) {
    if (screenshots_.take(engine, label)) return true;
    failure_ = screenshots_.lastFailure();
    return false;
}

}  // namespace sim
