/*
 * Writes one text line per frame to a file emptied at the start, with marks between them as
 * comment lines. Once the stream has failed, record() and mark() do nothing.
 */
#include "frontend/FrameStats.h"

#include <cstdio>
#include <ctime>

#include "engine/io/Log.h"

namespace frontend {

FrameStats::FrameStats(const std::filesystem::path& file) : out_(file, std::ios::trunc), file_(file.string()) {
    if (!out_) {
        engine::log::error("frame stats: " + file_ + " cannot be written");
        return;
    }
    out_ << "# start_s duration_ms cpu_ms drawn\n";
}

// Only the difference between two readings taken on the same thread is meaningful. If the clock
// cannot be read the result is 0.
double FrameStats::threadCpuSeconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0.0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void FrameStats::record(double startSeconds, double durationSeconds, double cpuSeconds, bool drawn) {
    if (!out_) return;
    char line[80];
    std::snprintf(line, sizeof line, "%.4f %.3f %.3f %d\n", startSeconds, durationSeconds * 1000.0, cpuSeconds * 1000.0,
                  drawn ? 1 : 0);
    out_ << line;
    // Counted before the stream is checked, so the number in the message includes the line that
    // failed. Later calls return at the top, so the message is not repeated.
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
