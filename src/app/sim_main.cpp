// kestrel-sim: plays the game headless on a virtual clock, like a person would (windows tapped, flight
// paths drawn by the autopilot), and reports every level result.
#include <cstdio>
#include <iostream>
#include <variant>

#include "app/sim/SimOptions.h"
#include "app/sim/SimReport.h"
#include "app/sim/Simulator.h"
#include "engine/io/Log.h"

int main(int argc, char** argv) {
    const sim::ParseResult parsed = sim::parseOptions(argc, argv);
    if (const auto* error = std::get_if<sim::OptionError>(&parsed)) {
        std::fprintf(stderr, "kestrel-sim: %s\n%s", error->message.c_str(), sim::usageText().c_str());
        return 2;
    }
    const sim::SimOptions& options = std::get<sim::SimOptions>(parsed);
    if (options.help) {
        std::fputs(sim::usageText().c_str(), stdout);
        return 0;
    }
    // The game's own lines are diagnostics; a run's output is its report.
    if (!options.trace) engine::log::setMinimumLevel(engine::LogLevel::Warning);
    const sim::RunReport report = sim::runSimulation(options);
    std::cout << (options.json ? sim::toJson(report) + "\n" : sim::toText(report)) << std::flush;
    if (!report.completed) {
        std::fprintf(stderr, "kestrel-sim: %s\n", report.failure.c_str());
        return 1;
    }
    return 0;
}
