#pragma once
// The headless run of the real game: the real scenes and resources, the real input path, the virtual
// clock (or the wall clock with --real-time), no renderer, and the desktop platform services with the
// house-ad network watched through its driver. The simulator taps the windows' buttons through the
// pointer and lets the autopilot, the human player (or nobody) draw the flight paths.
//
// It starts as the game does, from the splash: the preloader brings the services up, a new player gets
// the consent window (answered by `consent`), a returning one the app-open ad (watched to its end). The
// install referrer of a new player is written where the desktop game reads it, and the offer postback
// goes to `postbackUrl` over the real network. What answers in wall time (the services' start, the
// partner's server) is waited for in wall time, with frames slowed down meanwhile, so that the virtual
// clock never runs past an answer that has not come yet; no other program is started (the partner
// application is only counted).
//
// A run goes on until `levels` level results have come and what follows them has been played out (the
// result window, an offer window and its postback) and the game then waits for the player again (the
// next level's "StartLevel", "NoMoreLevels", ...), or at once at the first waiting window after the
// start-up when `levels` is 0. "NoMoreLevels" always ends the run: nothing can follow it.
//
// The run in parts: SimStartUp installs the services and loads the splash scene; WindowDriver answers
// the windows from its table of buttons; LevelObserver writes down each level attempt for the report;
// the player (Autopilot, HumanPlayer) draws the paths. A temporary data directory (RunDataDirectory)
// is removed at the end.

#include <functional>
#include <memory>

#include "app/sim/SimOptions.h"
#include "app/sim/SimReport.h"

namespace engine {
class Engine;
}

namespace sim {

// Game seconds one run may take at most before it counts as stuck.
inline constexpr double kGameSecondsPerLevelLimit = 900.0;

[[nodiscard]] RunReport runSimulation(const SimOptions& options);

}  // namespace sim
