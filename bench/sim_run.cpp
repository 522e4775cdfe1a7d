// A whole ten-level autopilot run of the real game on the virtual clock, reported as game seconds
// played per wall second: how much faster than the game itself the simulator plays.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/sim/Simulator.h"
#include "engine/io/Log.h"

namespace {

void BM_TenLevelAutopilotRun(benchmark::State& state) {
    engine::log::setMinimumLevel(engine::LogLevel::Error);
    // A folder of this process's own: two runs at once must not clear each other's profile.
    const std::filesystem::path dataDir =
        std::filesystem::temp_directory_path() / ("kestrel-bench-sim-run-" + std::to_string(::getpid()));
    double gameSeconds = 0.0;
    int wins = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh profile each time, or the second run would start past the last level.
        std::filesystem::remove_all(dataDir);
        sim::SimOptions options;
        options.dataDir = dataDir;
        options.levels = 10;
        options.seed = 1;
        state.ResumeTiming();
        const sim::RunReport report = sim::runSimulation(options);
        gameSeconds += report.gameSeconds;
        for (const sim::LevelResult& r : report.levels) wins += r.win ? 1 : 0;
        if (!report.completed) state.SkipWithError(report.failure.c_str());
    }
    std::filesystem::remove_all(dataDir);
    state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["wins_per_run"] = benchmark::Counter(wins, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TenLevelAutopilotRun)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
