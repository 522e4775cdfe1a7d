#pragma once
// Pixel helpers for the tests that compare our software drawing with SDL's, on 32-bit surfaces.

#include <SDL.h>

#include <cstring>

namespace fetest {

// A busy backdrop, so that any difference in blending shows in some pixel.
inline void paintBackdrop(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            const auto v = static_cast<Uint32>(x * 37 + y * 11);
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                (v * 7 & 0xFF) << 24 | (v & 0xFF) << 16 | (v * 3 & 0xFF) << 8 | (v * 5 & 0xFF);
        }
}

// How many pixels of two surfaces of the same size and format differ.
inline int differingPixels(const SDL_Surface* a, const SDL_Surface* b) {
    int n = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch + x * 4,
                            static_cast<const Uint8*>(b->pixels) + y * b->pitch + x * 4, 4) != 0)
                ++n;
    return n;
}

}  // namespace fetest
