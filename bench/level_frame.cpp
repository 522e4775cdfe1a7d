// One game frame of level 10 in the Main scene with its whole wave of airplanes in the air: the real
// components, scenery and windows, on the virtual clock with a null renderer.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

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

void BM_Level10FullWaveFrame(benchmark::State& state) {
    engine::log::setMinimumLevel(engine::LogLevel::Error);
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "kestrel-bench-level-frame";
    std::filesystem::remove_all(dataDir);
    engine::Engine engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, dataDir});
    registerGameComponents(engine.components());

    makeScriptedPlatform().install();
    GameManager& hub = GameManager::Instance();
    engine.dontDestroyOnLoad(hub.gameObject());
    hub.init();
    for (int i = 0; i < 600 && !hub.isInit; ++i) engine.tick(1.0 / 60.0);
    hub.userData->level = 10;
    if (!engine.loadSceneNow("Main")) {
        state.SkipWithError("the Main scene did not load");
        return;
    }
    engine.tick(1.0 / 60.0);
    Board* board = engine.findObjectOfType<Board>();
    if (!board) {
        state.SkipWithError("Main has no Board");
        return;
    }
    board->Panel_onHide();  // as if the level-start window had closed
    engine.tick(1.0 / 60.0);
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

}  // namespace

BENCHMARK_MAIN();
