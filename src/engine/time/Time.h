#pragma once
// The frame's time record and the small timer that fills it once per frame. Game logic reads the record
// it is handed and never a clock of its own, so the virtual clock works everywhere.

#include <cstdint>

namespace engine {

class Clock;

struct Time {
    float deltaTime = 0.0f;             // this frame's length in game time: unscaledDeltaTime * timeScale
    float unscaledDeltaTime = 0.0f;     // this frame's length in real time, after the stall clamp
    float timeScale = 1.0f;             // 0 pauses game time; real-time timers go on
    double time = 0.0;                  // game time since start: the sum of deltaTime
    double unscaledTime = 0.0;          // the sum of unscaledDeltaTime
    double realtimeSinceStartup = 0.0;  // the clock's reading since start, not clamped
    float fixedDeltaTime = 0.02f;
    int fixedStepsThisFrame = 0;  // fixed steps of fixedDeltaTime that fall into this frame
    // A frame longer than this (a stall, a debugger break, the app in the background) counts as this
    // long, so moving objects don't jump across the field.
    float maximumDeltaTime = 1.0f / 3.0f;
    std::uint64_t frameCount = 0;  // frames begun so far; 1 during the first frame
};

class FrameTimer {
public:
    FrameTimer() = default;
    // Reads `clock` in beginFrame(); the clock must outlive the timer.
    explicit FrameTimer(const Clock& clock);

    // Starts a frame with the real time that passed since the previous one, read from the clock.
    const Time& beginFrame();
    // Starts a frame that lasted `realDeltaSeconds` of real time (negative counts as 0).
    const Time& advance(double realDeltaSeconds);

    [[nodiscard]] const Time& time() const { return time_; }
    // Negative scales are taken as 0. Takes effect from the next frame.
    void setTimeScale(float scale);
    void setFixedDeltaTime(float seconds);
    void setMaximumDeltaTime(float seconds);

private:
    const Clock* clock_ = nullptr;
    double lastReading_ = 0.0;
    double fixedAccumulator_ = 0.0;
    Time time_;
};

}  // namespace engine
