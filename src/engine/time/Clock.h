#pragma once
// Where the frame loop gets its notion of "now". The app runs on RealClock; tests and the headless
// simulator run on VirtualClock, so hours of play pass in milliseconds and every run is repeatable.

#include <chrono>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since some fixed point of this clock; never goes backwards.
    [[nodiscard]] virtual double now() const = 0;
};

class RealClock final : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    [[nodiscard]] double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// A clock that moves only when told to.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double startSeconds = 0.0) : now_(startSeconds) {}
    [[nodiscard]] double now() const override { return now_; }
    // Negative or non-finite steps are ignored: a clock that goes back would break every timer on it.
    void advance(double seconds);

private:
    double now_;
};

}  // namespace engine
