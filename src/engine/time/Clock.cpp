/*
 * Moves the virtual clock forward by a checked step; a refused step is logged and leaves now()
 * unchanged.
 */
#include "engine/time/Clock.h"

#include <cmath>

#include "engine/io/Log.h"

namespace engine {

void VirtualClock::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        log::warning("VirtualClock::advance ignored a negative or non-finite step; a clock must not go back");
        return;
    }
    now_ += seconds;
}

}  // namespace engine
