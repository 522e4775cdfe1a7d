/*
 * Ends a run through abort(), which runs no atexit handlers, so the scratch tree of a failed run
 * stays on disk.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/io/Log.h"

namespace fuzz {

void fail(std::string_view property) {
    std::fprintf(stderr, "fuzz target: property does not hold: %.*s\n", static_cast<int>(property.size()),
                 property.data());
    std::fflush(stderr);
    std::abort();
}

void quietLog() {
    static const bool quiet = [] {
        engine::log::setConsoleEnabled(false);
        return true;
    }();
    (void)quiet;
}

}  // namespace fuzz
