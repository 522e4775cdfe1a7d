#pragma once
// The page's frame benchmark, `?bench=level10` in its address: the game plays as usual, by touch, from a
// data directory of its own in memory (the player's saved profile is neither read nor written), with
// the profile's level set to 10 once the profile store is up. When level 10 is in play its whole wave
// (count_start airplanes) is kept in the air: an airplane that a crash or a border took is replaced
// before the next frame, outside the measured time, and the level's losses and landings are not let
// end it. Only frames in play are measured. The page's frame (the engine's tick, drawing
// included, and the drawing alone) is timed for a number of frames, and the mean, median, 99th
// percentile and longest frame are reported to the console ("Kestrel bench: ...") and to the test hook.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace web {

class FrameBench {
public:
    static constexpr int kFrames = 300;
    static constexpr std::int32_t kRoomForLosses = 100000;

    // The level the page's address asks for ("bench=level10"), or 0 for an ordinary page.
    static std::int32_t requestedLevel();

    explicit FrameBench(std::int32_t level, int frames = kFrames) : level_(level), frames_(frames) {}

    // Before each frame: sets the level once the profile is loaded, and in play keeps the wave up.
    void beforeFrame(engine::Engine& engine);
    // After each frame: the time its work took, the share of it the drawing took (the canvas renderer's
    // part of the engine's tick), and the time since the one before (the browser's pace).
    void afterFrame(double workMilliseconds, double drawingMilliseconds, double intervalMilliseconds);

    [[nodiscard]] bool done() const { return static_cast<int>(work_.size()) >= frames_; }
    [[nodiscard]] nlohmann::json report() const;

private:
    std::int32_t level_;
    int frames_;
    bool levelSet_ = false;
    bool measuring_ = false;
    bool inPlay_ = false;
    std::int32_t wave_ = 0;
    std::int64_t airplaneFrames_ = 0;
    std::int32_t replaced_ = 0;
    std::vector<double> work_;
    std::vector<double> drawing_;
    std::vector<double> intervals_;
};

}  // namespace web
