#include "web/FrameBench.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/data/UserData.h"
#include "game/level/Board.h"
#include "game/level/LevelStatus.h"
#include "web/platform/referrer/PageInstallReferrer.h"

// clang-format off
EM_JS(char*, kestrel_bench_query, (), {
    return allocateUTF8(typeof location === "undefined" ? "" : location.search);
});
// The last frame the canvas renderer logged was measured, its whole work taking `milliseconds`.
EM_JS(void, kestrel_bench_logged, (double milliseconds), {
    const paint = Module.kestrel && Module.kestrel.paint;
    if (!paint || !paint.logged) return;
    paint.log[((paint.logged - 1) % (paint.log.length / 8)) * 8 + 7] = milliseconds;
});
// clang-format on

namespace web {

namespace {

std::size_t inTheAir(const Board& board) {
    std::size_t n = 0;
    for (const auto& a : board.airplanes) n += a ? 1 : 0;
    return n;
}

nlohmann::json figures(std::vector<double> values) {
    if (values.empty()) return nullptr;
    std::sort(values.begin(), values.end());
    const auto at = [&values](double share) {
        const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
        return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
    };
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    return {{"mean", mean}, {"p50", at(0.5)}, {"p99", at(0.99)}, {"max", values.back()}};
}

void stopSpawning(engine::Engine& engine, Board& board) {
    engine.tweens().kill(board.delayAirplaneCreate);
    board.delayAirplaneCreate = {};
}

}  // namespace

std::int32_t FrameBench::requestedLevel() {
    char* text = kestrel_bench_query();
    const std::string query = text ? text : "";
    std::free(text);
    const std::optional<std::string> value = platform::PageInstallReferrer::queryValue(query, "bench");
    if (!value || !value->starts_with("level")) return 0;
    const int level = std::atoi(value->c_str() + 5);
    return level >= 1 && level <= 10 ? level : 0;
}

void FrameBench::beforeFrame(engine::Engine& engine) {
    GameManager* hub = GameManager::InstanceIfAlive();
    if (!levelSet_) {
        // Before the main scene places its level: the profile store has just made the new profile.
        if (hub && hub->isInit && hub->userData) {
            hub->userData->level = level_;
            levelSet_ = true;
        }
        return;
    }
    if (done()) return;
    Board* board = engine.findObjectOfType<Board>();
    inPlay_ = board && board->levelStatus == LevelStatus::PLAY && board->currentLevel;
    if (!inPlay_) return;
    if (wave_ == 0) {
        wave_ = board->currentLevel->count_start;
        // The wave stays in play: a lost level would clear the field, and a pile-up at the entry points
        // can take more airplanes in one frame than the level allows to lose; the level is given room
        // for that, and its landings are not let win it.
        board->currentLevel->count_start += kRoomForLosses;
    }
    // The level's own spawning is stopped (the room above would let it go on bringing airplanes past the
    // wave): from here the benchmark alone brings them, each one's next spawn cancelled as it comes.
    stopSpawning(engine, *board);
    board->countPosadka = 0;
    const std::size_t before = board->airplanes.size();
    while (inTheAir(*board) < static_cast<std::size_t>(wave_)) {
        const std::size_t spawned = board->airplanes.size();
        board->createAirplane();
        stopSpawning(engine, *board);
        if (board->airplanes.size() == spawned) break;
    }
    if (measuring_) replaced_ += static_cast<std::int32_t>(board->airplanes.size() - before);
    if (!measuring_) measuring_ = inTheAir(*board) >= static_cast<std::size_t>(wave_);
    if (measuring_) airplaneFrames_ += static_cast<std::int64_t>(inTheAir(*board));
}

void FrameBench::afterFrame(double workMilliseconds, double drawingMilliseconds, double intervalMilliseconds) {
    if (!measuring_ || !inPlay_ || done()) return;
    work_.push_back(workMilliseconds);
    drawing_.push_back(drawingMilliseconds);
    intervals_.push_back(intervalMilliseconds);
    kestrel_bench_logged(workMilliseconds);
    if (done()) std::printf("Kestrel bench: %s\n", report().dump().c_str());
}

nlohmann::json FrameBench::report() const {
    const auto frames = static_cast<std::int64_t>(work_.size());
    return {{"level", level_},
            {"wave", wave_},
            {"frames", frames},
            {"done", done()},
            {"airplanes", frames ? static_cast<double>(airplaneFrames_) / static_cast<double>(frames) : 0.0},
            {"replaced", replaced_},
            {"work", figures(work_)},
            {"drawing", figures(drawing_)},
            {"interval", figures(intervals_)}};
}

}  // namespace web
