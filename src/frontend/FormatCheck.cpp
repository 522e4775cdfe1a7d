/*
 * Remembers for each pixel format whether the supplied comparison passed, running it on the first
 * request and answering from the map afterwards.
 */
#include "frontend/FormatCheck.h"

#include <utility>

#include "engine/io/Log.h"

namespace frontend {

FormatCheck::FormatCheck(bool (*check)(Uint32 format), std::string failed)
    : check_(check), failed_(std::move(failed)) {}

bool FormatCheck::passes(Uint32 format) {
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    auto [it, fresh] = checked_.try_emplace(format, false);
    // The comparison runs with the mutex held, so other threads wait for the finished answer
    // instead of reading the placeholder false. It must not call passes() on this same object,
    // which would lock the mutex twice.
    if (fresh) {
        it->second = check_(format);
        if (!it->second) {
            std::string line = failed_;
            if (const std::size_t at = line.find("%s"); at != std::string::npos)
                line.replace(at, 2, SDL_GetPixelFormatName(format));
            engine::log::info(line);
        }
    }
    return it->second;
}

}  // namespace frontend
