#pragma once
// The window's frame timings, for finding the long frames of a scripted play (`kestrel --frame-stats FILE`).
// One line a frame: when the frame began (seconds since the loop started), how long its work took in
// milliseconds (events, the engine's tick with its drawing, and the present; not the idle wait after an
// undrawn frame), the frame-loop thread's own CPU time in that work in milliseconds (what a busy machine
// does not stretch; a GPU driver's threads are not in it), and whether it was drawn (1) or left as it
// was (0). Lines starting with '#' are comments;
// "# mark <seconds> <text>" notes a moment of the run (the input script's steps), so a part of it can be
// picked out.

#include <filesystem>
#include <fstream>
#include <string>

namespace frontend {

class FrameStats {
public:
    // Opens (and empties) `file`; ok() is false, and the reason logged, when it cannot be written.
    explicit FrameStats(const std::filesystem::path& file);

    [[nodiscard]] bool ok() const { return static_cast<bool>(out_); }
    void record(double startSeconds, double durationSeconds, double cpuSeconds, bool drawn);
    // The calling thread's CPU time so far, in seconds.
    [[nodiscard]] static double threadCpuSeconds();
    void mark(double seconds, const std::string& text);
    [[nodiscard]] std::size_t frames() const { return frames_; }

private:
    std::ofstream out_;
    std::string file_;
    std::size_t frames_ = 0;
};

}  // namespace frontend
