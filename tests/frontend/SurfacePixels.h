#pragma once
// Pixel helpers for the tests that compare our software drawing with SDL's, on 32-bit surfaces.

#include <SDL.h>

#include <cstring>
#include <random>

#include "frontend/SdlHandles.h"

namespace fetest {

inline Uint32& pixelAt(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// A picture whose every pixel differs from its neighbours, with clear, opaque and part-clear pixels, so a
// pixel taken from the wrong place, or blended the wrong way, shows.
inline frontend::SurfacePtr noisyPicture(std::mt19937& random, int w, int h) {
    frontend::SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    std::uniform_int_distribution<int> pick(0, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32 v = static_cast<Uint32>(random());
            if (pick(random) == 0) v |= 0xFF000000u;
            if (pick(random) == 0) v &= 0x00FFFFFFu;
            pixelAt(s.get(), x, y) = v;
        }
    return s;
}

// Two surfaces alike, ours to draw on directly and theirs with SDL's software renderer over it, its
// viewport set.
struct SideBySide {
    frontend::SurfacePtr ours;
    frontend::SurfacePtr theirs;
    frontend::RendererPtr sdl;
};

inline SideBySide sideBySide(int w, int h, Uint32 format, const SDL_Rect& viewport) {
    SideBySide both{frontend::SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)),
                    frontend::SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)), nullptr};
    if (both.theirs) {
        both.sdl.reset(SDL_CreateSoftwareRenderer(both.theirs.get()));
        if (both.sdl) SDL_RenderSetViewport(both.sdl.get(), &viewport);
    }
    return both;
}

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
