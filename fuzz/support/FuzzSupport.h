#pragma once
// What every fuzz target shares: a property that does not hold ends the run loudly, and the engine's log
// stays quiet (readers log every damaged input, which would drown libFuzzer's own lines).

#include <string_view>

namespace fuzz {

// Writes `property` to stderr and aborts: libFuzzer keeps the input as a crash, and the replay test fails
// on it.
[[noreturn]] void fail(std::string_view property);

inline void require(bool holds, std::string_view property) {
    if (!holds) fail(property);
}

// Turns the engine log's console sink off, once per process.
void quietLog();

}  // namespace fuzz
