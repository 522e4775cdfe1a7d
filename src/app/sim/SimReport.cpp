/*
 * Writes a RunReport either as compact JSON or as an aligned table with a summary below it,
 * without changing the report. The two forms do not carry the same facts: the seed and the ads
 * watched are only in the JSON, whether the data directory was temporary is only in the text, and
 * gameSeconds and tapped are in neither.
 */
#include "app/sim/SimReport.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace sim {

std::string toJson(const RunReport& report) {
    nlohmann::json levels = nlohmann::json::array();
    for (const LevelResult& r : report.levels) {
        // Seconds are rounded to whole milliseconds: 83.45678 becomes 83456.78, then 83457, then
        // 83.457.
        levels.push_back({{"level", r.level},
                          {"result", r.win ? "win" : "loss"},
                          {"landings", r.landings},
                          {"crashes", r.crashes},
                          {"lost", r.lost},
                          {"spawned", r.spawned},
                          {"seconds", std::round(r.seconds * 1000.0) / 1000.0}});
    }
    nlohmann::json out = {{"levels", levels},
                          {"profile_level_start", report.profileLevelStart},
                          {"profile_level_end", report.profileLevelEnd},
                          {"waiting_at", report.waitingAt},
                          {"seed", report.seed},
                          {"postbacks_sent", report.postbacksSent},
                          {"partner_launches", report.partnerLaunches},
                          {"ads_watched", report.adsWatched},
                          {"data_dir", report.dataDir},
                          {"completed", report.completed}};
    // The key is absent after a completed run, so a reader has to look at "completed" first.
    if (!report.completed) out["failure"] = report.failure;
    return out.dump();
}

std::string toText(const RunReport& report) {
    std::string out = "level  result  landings  crashes  lost  spawned  seconds\n";
    char line[128];
    for (const LevelResult& r : report.levels) {
        // The field widths repeat the widths of the header's column names, so the two must change
        // together. A wider number pushes the rest of its row to the right.
        std::snprintf(line, sizeof line, "%5d  %-6s  %8d  %7d  %4d  %7d  %7.1f\n", r.level, r.win ? "win" : "loss",
                      r.landings, r.crashes, r.lost, r.spawned, r.seconds);
        out += line;
    }
    if (report.levels.empty()) out += "(no level results)\n";
    out += "profile level: " + std::to_string(report.profileLevelStart) + " at start, " +
           std::to_string(report.profileLevelEnd) + " at the end\n";
    out += "waiting at: " + (report.waitingAt.empty() ? std::string("(nothing)") : report.waitingAt) + "\n";
    // One count above zero is enough to print both; a run with neither has no such line.
    if (report.postbacksSent > 0 || report.partnerLaunches > 0)
        out += "offer postbacks sent: " + std::to_string(report.postbacksSent) +
               ", partner application asked for: " + std::to_string(report.partnerLaunches) + "\n";
    out += "data directory: " + report.dataDir + (report.dataDirTemporary ? " (temporary, removed)" : "") + "\n";
    if (!report.completed) out += "the run did not complete: " + report.failure + "\n";
    return out;
}

}  // namespace sim
