#include "frontend/FrameStats.h"

#include <cstdio>

#include "engine/io/Log.h"

namespace frontend {

FrameStats::FrameStats(const std::filesystem::path& file) : out_(file, std::ios::trunc), file_(file.string()) {
    if (!out_) {
        engine::log::error("frame stats: " + file_ + " cannot be written");
        return;
    }
    out_ << "# start_s duration_ms drawn\n";
}

void FrameStats::record(double startSeconds, double durationSeconds, bool drawn) {
    if (!out_) return;
    char line[64];
    std::snprintf(line, sizeof line, "%.4f %.3f %d\n", startSeconds, durationSeconds * 1000.0, drawn ? 1 : 0);
    out_ << line;
    ++frames_;
    if (!out_)
        engine::log::error("frame stats: writing " + file_ + " failed after " + std::to_string(frames_) + " frames");
}

void FrameStats::mark(double seconds, const std::string& text) {
    if (!out_) return;
    char at[32];
    std::snprintf(at, sizeof at, "%.4f", seconds);
    out_ << "# mark " << at << ' ' << text << '\n';
}

}  // namespace frontend
