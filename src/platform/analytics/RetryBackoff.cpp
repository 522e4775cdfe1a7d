/*
 * Turns a count of failures in a row into a randomly shortened wait, capped at the longest one.
 */
#include "platform/analytics/RetryBackoff.h"

#include <algorithm>

namespace platform {

RetryBackoff::RetryBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest, std::uint64_t seed)
    : first_(std::max(first, std::chrono::milliseconds(1))), longest_(std::max(longest, first_)), random_(seed) {}

std::chrono::milliseconds RetryBackoff::next() {
    std::chrono::milliseconds wait = first_;
    // With 1000 and 5000 ms, the third failure gives 4000 and the fourth 8000, cut to 5000.
    for (int i = 0; i < failures_ && wait < longest_; ++i) wait *= 2;
    wait = std::min(wait, longest_);
    ++failures_;
    std::uniform_int_distribution<std::int64_t> jitter(0, wait.count() / 2);
    return wait - std::chrono::milliseconds(jitter(random_));
}

}  // namespace platform
