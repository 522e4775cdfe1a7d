#pragma once
// Copies a picture (or a part of it) stretched over a destination rectangle, tinted by a colour and an
// alpha modulation, and blended, straight into a 32-bit surface: pixel for pixel as SDL's software
// renderer draws SDL_RenderCopyF of a blended texture, without its detours (a surface of the copy's size
// where the destination reaches off the surface, the renderer's queue).
//
// SDL picks its blending routine by what the copy asks for: a copy at the picture's own size without
// modulation blends with shifts (PixelBlend.h); a scaled or modulated one divides by 255, each channel
// rounded down. How the rounding comes out depends on SDL's build, so drawsLikeSdl() has SDL draw a set
// of sample copies once per pixel format and compares; where it differs, the caller leaves copies to SDL.

#include <SDL.h>

#include <vector>

namespace frontend {

class ScaledCopy {
public:
    // Draws on `surface` (locked by the caller where it must be) within `viewport`, the renderer's
    // viewport in surface pixels: destinations are relative to its top-left and nothing lands outside it.
    ScaledCopy(SDL_Surface* surface, const SDL_Rect& viewport);

    // The part `src` of `picture` (ARGB8888; nullptr: all of it) over `dst`, its colour channels times
    // `mod`'s and its alpha times mod.a (each out of 255), blended over what is there. False, nothing
    // drawn, where SDL would draw it otherwise than this does.
    bool copy(const SDL_Surface* picture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color mod);

    // Whether copy() draws on surfaces of `format` what SDL's software renderer draws (checked once per
    // format, against SDL's own copies).
    [[nodiscard]] static bool drawsLikeSdl(Uint32 format);

private:
    SDL_Surface* surface_;
    SDL_Rect clip_{};
    SDL_Point origin_{};
    // Which picture column and row each destination column and row takes.
    std::vector<int> columns_;
    std::vector<int> rows_;
};

}  // namespace frontend
