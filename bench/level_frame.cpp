// One game frame of level 10 in the Main scene with its whole wave of airplanes in the air: the real
// components, scenery and windows, on the virtual clock with a null renderer.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/UserData.h"
#include "game/level/Board.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/ScriptedAnalytics.h"
#include "platform/launcher/ScriptedAppLauncher.h"

namespace {

std::size_t airplanesInTheAir(const Board& board) {
    std::size_t n = 0;
    for (const auto& a : board.airplanes) n += a ? 1 : 0;
    return n;
}

// Level 10 of the Main scene, play started as if the level-start window had closed.
class Level10 {
public:
    Level10() {
        engine::log::setMinimumLevel(engine::LogLevel::Error);
        // A folder of this process's own: two runs at once must not clear each other's profile.
        dataDir_ = std::filesystem::temp_directory_path() / ("kestrel-bench-level-frame-" + std::to_string(::getpid()));
        const std::filesystem::path& dataDir = dataDir_;
        std::filesystem::remove_all(dataDir);
        engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{KESTREL_RESOURCE_DIR, dataDir});
        engine::Engine& engine = *engine_;
        registerGameComponents(engine.components());

        makeScriptedPlatform().install();
        GameManager& hub = GameManager::Instance();
        engine.dontDestroyOnLoad(hub.gameObject());
        hub.init();
        for (int i = 0; i < 600 && !hub.isInit; ++i) engine.tick(1.0 / 60.0);
        hub.userData->level = 10;
        if (!engine.loadSceneNow("Main")) {
            error_ = "the Main scene did not load";
            return;
        }
        engine.tick(1.0 / 60.0);
        board_ = engine.findObjectOfType<Board>();
        if (!board_) {
            error_ = "Main has no Board";
            return;
        }
        // The same spawn draws in every run, so that runs measure the same play.
        board_->seedRandom(1);
        board_->Panel_onHide();  // as if the level-start window had closed
        engine.tick(1.0 / 60.0);
    }

    ~Level10() {
        engine_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }
    Level10(const Level10&) = delete;
    Level10& operator=(const Level10&) = delete;

    [[nodiscard]] const char* error() const { return error_; }
    [[nodiscard]] engine::Engine& engine() { return *engine_; }
    [[nodiscard]] Board& board() { return *board_; }

private:
    std::filesystem::path dataDir_;
    std::unique_ptr<engine::Engine> engine_;
    Board* board_ = nullptr;
    const char* error_ = nullptr;
};

void BM_Level10FullWaveFrame(benchmark::State& state) {
    Level10 level;
    if (level.error()) {
        state.SkipWithError(level.error());
        return;
    }
    engine::Engine& engine = level.engine();
    Board* board = &level.board();
    const std::size_t wave = board->currentLevel ? static_cast<std::size_t>(board->currentLevel->count_start) : 18;
    std::size_t frames = 0;
    for (auto _ : state) {
        if (airplanesInTheAir(*board) < wave) {
            state.PauseTiming();
            // Keep the whole wave up: airplanes that reach their fly-in point hold there, the others are
            // replaced once a border or a crash has taken them.
            while (airplanesInTheAir(*board) < wave) board->createAirplane();
            engine.tick(1.0 / 60.0);
            state.ResumeTiming();
        }
        engine.tick(1.0 / 60.0);
        ++frames;
    }
    state.counters["airplanes"] = static_cast<double>(airplanesInTheAir(*board));
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_Level10FullWaveFrame)->Unit(benchmark::kMicrosecond);

// One frame of level 10 with n airplanes in the air. The airplanes that a crash or a border took are
// replaced in the measured frame itself, as the game spawns them during play: that spawning is part of
// what is measured.
void BM_Level10Frame(benchmark::State& state) {
    Level10 level;
    if (level.error()) {
        state.SkipWithError(level.error());
        return;
    }
    engine::Engine& engine = level.engine();
    Board& board = level.board();
    const auto wanted = static_cast<std::size_t>(state.range(0));
    // The airplanes this benchmark spawned and that still fly; the board's own list only grows.
    std::vector<engine::Ref<engine::GameObject>> flying;
    for (const auto& a : board.airplanes)
        if (a) flying.push_back(a);
    auto fillUp = [&board, &flying, wanted] {
        std::size_t n = 0;
        std::erase_if(flying, [](const engine::Ref<engine::GameObject>& a) { return !a; });
        while (flying.size() < wanted) {
            const std::size_t before = board.airplanes.size();
            board.createAirplane();
            if (board.airplanes.size() == before) break;
            flying.push_back(board.airplanes.back());
            ++n;
        }
        return n;
    };
    // The field is filled before the measured frames, or the first of them would build the whole crowd.
    fillUp();
    engine.tick(1.0 / 60.0);
    std::size_t spawned = 0, frames = 0, inTheAir = 0, contacts = 0;
    for (auto _ : state) {
        spawned += fillUp();
        engine.tick(1.0 / 60.0);
        inTheAir += flying.size();
        contacts += engine.physics().world().contacts().size();
        ++frames;
    }
    state.counters["contacts"] = benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kAvgIterations);
    state.counters["airplanes"] = benchmark::Counter(static_cast<double>(inTheAir), benchmark::Counter::kAvgIterations);
    state.counters["spawned/frame"] =
        benchmark::Counter(static_cast<double>(spawned), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
// A set number of frames, so that every run measures the same stretch of play whatever the machine's
// speed: 10 s of game with 100 airplanes; with 1,000, the pile-up's first 2 s, through the first crashes'
// ends and the replacements they bring.
BENCHMARK(BM_Level10Frame)->Arg(100)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Level10Frame)->Arg(1000)->Iterations(120)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
