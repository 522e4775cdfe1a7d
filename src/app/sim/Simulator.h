#pragma once
// The headless run of the real game: the real scenes and resources, the real input path, the virtual
// clock (or the wall clock with --real-time), no renderer, and the desktop platform services with the
// house-ad network watched through its driver. The simulator taps the windows' buttons through the
// pointer and lets the autopilot (or nobody) draw the flight paths.
//
// A run goes on until `levels` level results have come and the game then waits for the player again
// (the next level's "StartLevel", "NoMoreLevels", ...), or at once at the first waiting window when
// `levels` is 0. "NoMoreLevels" always ends the run: nothing can follow it.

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
