#pragma once
// How long to wait before trying a failed delivery again: `first` after the first failure, doubling
// with each failure in a row up to `longest`, less a random part of at most half, so that the installs
// that lost the network together do not all come back in the same second.
//
// Thread-safety: none; one sender owns it.

#include <chrono>
#include <cstdint>
#include <random>

namespace platform {

class RetryBackoff {
public:
    RetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest, std::uint64_t seed);

    // The wait after one more failure.
    [[nodiscard]] std::chrono::milliseconds next();
    // A success: the next failure waits `first` again.
    void reset() { failures_ = 0; }
    [[nodiscard]] int failures() const { return failures_; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds longest_;
    int failures_ = 0;
    std::mt19937_64 random_;
};

}  // namespace platform
