#pragma once
// What the simulator reports of each level attempt, read frame by frame from the level controller and
// the bus: the level, win or loss, the landings, the crashes, the airplanes lost at the field's border,
// how many came and how long the play took. An attempt runs from the level being in play (after its
// start window, or after a continue) to its result.
//
// With `trace`, every crash and loss is told on standard error with where the airplanes were.

#include <cstdint>
#include <set>
#include <vector>

#include "app/sim/SimReport.h"
#include "engine/core/Object.h"
#include "game/core/EventDispatcher.h"
#include "game/level/LevelStatus.h"

class Board;
class GameManager;

namespace engine {
class Engine;
}

namespace sim {

class LevelObserver {
public:
    enum class Change { None, Started, Ended };

    LevelObserver(engine::Engine& engine, bool trace) : engine_(engine), trace_(trace) {}

    // Counts the crashes the bus reports from now on.
    void listen(GameManager& hub);
    // The level controller of the main scene, once it is there.
    void watch(Board& board);
    [[nodiscard]] Board* board() const { return board_.get(); }

    // After each frame at game time `now`: whether an attempt began or ended in it.
    Change observe(double now);

    [[nodiscard]] bool inPlay() const { return inPlay_; }
    // The level of the attempt in play (or of the last one), and the game time it began.
    [[nodiscard]] std::int32_t level() const { return level_; }
    [[nodiscard]] double attemptStart() const { return attemptStart_; }
    [[nodiscard]] const std::vector<LevelResult>& results() const { return results_; }

private:
    void traceAirplanes(double now, const char* what) const;
    void traceExplosions(double now);

    engine::Engine& engine_;
    bool trace_;
    engine::Ref<Board> board_;
    EventDispatcher::EventDelegate crashListener_;
    std::vector<LevelResult> results_;

    LevelStatus previous_ = LevelStatus::LOAD;
    bool inPlay_ = false;
    std::int32_t level_ = 0;
    double attemptStart_ = 0.0;
    std::int32_t crashes_ = 0;
    std::int32_t crashesAtStart_ = 0;
    std::int32_t lastCrashes_ = 0;
    std::int32_t lastDeaths_ = 0;
    std::int32_t lost_ = 0;
    std::int32_t spawned_ = 0;
    // Airplanes whose explosion was traced, by object id key.
    std::set<std::uint64_t> traced_;
};

}  // namespace sim
