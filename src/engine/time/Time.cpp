/*
 * Turns clock readings, or deltas handed in directly, into the frame's time record. beginFrame()
 * measures the gap since the last reading and passes it to advance(), which clamps and scales it
 * and pays out whole fixed steps from an accumulator. The setters change fields that the next
 * advance() reads.
 */
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>

#include "engine/time/Clock.h"

namespace engine {

namespace {
// A frame can't hold more fixed steps than this; past it the physics would fall ever further behind.
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

FrameTimer::FrameTimer(const Clock& clock) : clock_(&clock), lastReading_(clock.now()) {}

const Time& FrameTimer::beginFrame() {
    // Without a clock the frame has zero length, but frameCount still rises.
    if (!clock_) return advance(0.0);
    double reading = clock_->now();
    double dt = reading - lastReading_;
    lastReading_ = reading;
    return advance(dt);
}

const Time& FrameTimer::advance(double realDeltaSeconds) {
    if (!std::isfinite(realDeltaSeconds) || realDeltaSeconds < 0.0) realDeltaSeconds = 0.0;
    time_.realtimeSinceStartup += realDeltaSeconds;
    double clamped = std::min(realDeltaSeconds, static_cast<double>(time_.maximumDeltaTime));
    time_.unscaledDeltaTime = static_cast<float>(clamped);
    time_.deltaTime = static_cast<float>(clamped * time_.timeScale);
    time_.unscaledTime += clamped;
    time_.time += clamped * time_.timeScale;
    ++time_.frameCount;

    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // The small tolerance keeps 0.1 s of frames from yielding 4 steps of 0.02 because of rounding.
    while (fixedAccumulator_ + 1e-9 >= time_.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        ++steps;
    }
    // At the cap, at most one step of debt is kept: a 1/3 s frame at 0.02 runs 8 steps, and the
    // remaining 0.17 shrinks to 0.02.
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = std::min(fixedAccumulator_, 0.0 + time_.fixedDeltaTime);
    // The tolerance above can leave the accumulator a hair below zero.
    fixedAccumulator_ = std::max(fixedAccumulator_, 0.0);
    time_.fixedStepsThisFrame = steps;
    return time_;
}

void FrameTimer::setTimeScale(float scale) {
    time_.timeScale = std::isfinite(scale) ? std::max(scale, 0.0f) : 1.0f;
}

void FrameTimer::setFixedDeltaTime(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f) time_.fixedDeltaTime = seconds;
}

void FrameTimer::setMaximumDeltaTime(float seconds) {
    if (std::isfinite(seconds) && seconds > 0.0f) time_.maximumDeltaTime = seconds;
}

}  // namespace engine
