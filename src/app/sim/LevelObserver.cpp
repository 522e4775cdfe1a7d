/*
 * Compares the board's state with that of the frame before and turns the differences into attempts
 * and their results. listen() and watch() come first: without a board observe() reports no change.
 * Deaths and crashes are tallied before the status is looked at, so those of an attempt's last
 * frame still reach its result.
 */
#include "app/sim/LevelObserver.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/data/UserData.h"
#include "game/flight/Airplane.h"
#include "game/level/Board.h"

namespace sim {

void LevelObserver::listen(GameManager& hub) {
    crashListener_ = EventDispatcher::EventDelegate::fromCallable(&crashes_, [this](GameEvent&) { ++crashes_; });
    hub._GlobalEventDispatcher.addEventListener(GameEvents::PLANE_CRASH, crashListener_);
}

// Taking over the current status means that a board already in play when first watched does not
// count as a start.
void LevelObserver::watch(Board& board) {
    board_ = &board;
    previous_ = board.levelStatus;
}

LevelObserver::Change LevelObserver::observe(double now) {
    Board* board = board_.get();
    if (!board) return Change::None;
    const LevelStatus status = board->levelStatus;
    const std::int32_t deaths = board->countDeath;
    if (inPlay_) {
        spawned_ = std::max<std::int32_t>(spawned_, static_cast<std::int32_t>(board->airplanes.size()));
        // A death the bus did not report as a crash is an airplane lost at the border.
        const std::int32_t newDeaths = deaths - lastDeaths_;
        // With deaths up from 2 to 4 and crashes from 5 to 6, one of the two new deaths is a loss.
        const std::int32_t newCrashes = crashes_ - lastCrashes_;
        if (newDeaths > newCrashes) lost_ += newDeaths - newCrashes;
        if (trace_ && (newDeaths > 0 || newCrashes > 0)) traceAirplanes(now, newDeaths > newCrashes ? "lost" : "crash");
        if (trace_) traceExplosions(now);
    }
    // Brought up to date out of play as well, so deaths between attempts are not charged to the
    // next one.
    lastDeaths_ = deaths;
    lastCrashes_ = crashes_;

    Change change = Change::None;
    // Play resumed from a pause goes on with the same attempt. Play entered from another status
    // starts over, and an attempt that had no win or loss by then leaves no result.
    if (status == LevelStatus::PLAY && previous_ != LevelStatus::PLAY && previous_ != LevelStatus::PAUSE) {
        inPlay_ = true;
        GameManager* hub = GameManager::InstanceIfAlive();
        level_ = hub ? hub->userData->level : 0;
        attemptStart_ = now;
        crashesAtStart_ = crashes_;
        lost_ = 0;
        spawned_ = static_cast<std::int32_t>(board->airplanes.size());
        change = Change::Started;
    } else if (inPlay_ && (status == LevelStatus::WIN || status == LevelStatus::LOOSE)) {
        // Keeps a win or loss that stays up for many frames from adding a second result.
        inPlay_ = false;
        LevelResult r;
        r.level = level_;
        r.win = status == LevelStatus::WIN;
        r.landings = board->countPosadka;
        r.crashes = crashes_ - crashesAtStart_;
        r.lost = lost_;
        r.spawned = spawned_;
        r.seconds = now - attemptStart_;
        results_.push_back(r);
        change = Change::Ended;
    }
    previous_ = status;
    return change;
}

void LevelObserver::traceAirplanes(double now, const char* what) const {
    std::string line = "t=" + std::to_string(now) + " " + what + "; airplanes:";
    for (Airplane* plane : engine_.findObjectsOfType<Airplane>()) {
        const engine::Vec3 p = plane->rootObject().transform().position();
        // Positions are cut to five characters: -12.345678 becomes -12.3.
        line += " #" + std::to_string(plane->rootObject().objectId().index) + "(" + std::to_string(p.x).substr(0, 5) +
                "," + std::to_string(p.z).substr(0, 5) + ")";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void LevelObserver::traceExplosions(double now) {
    for (Airplane* plane : engine_.findObjectsOfType<Airplane>()) {
        const auto* body = plane->getComponent<engine::Rigidbody>();
        const std::uint64_t key = plane->rootObject().objectId().key();
        // A body that is no longer kinematic is taken as exploding, and is told once per object.
        if (body && !body->isKinematic() && !traced_.count(key)) {
            traced_.insert(key);
            const engine::Vec3 p = plane->rootObject().transform().position();
            std::fprintf(stderr, "t=%f explodes #%u at (%.2f,%.2f)\n", now, plane->rootObject().objectId().index, p.x,
                         p.z);
        }
    }
}

}  // namespace sim
