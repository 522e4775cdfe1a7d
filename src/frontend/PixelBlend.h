#pragma once
// A 32-bit pixel blended over another the way SDL's blended blit of 32-bit surfaces does it on the
// machines checked (TriangleFill::drawsLikeSdl() checks the one it runs on): each channel in its own
// byte, the source's alpha 1..254 shared out with a shift by 8 rather than a division by 255.

#include <SDL.h>

namespace frontend {

// Corners and places further out than this are left to SDL: the products of its integer arithmetic then
// stay well inside an int, as SDL computes them.
inline constexpr float kFarthestDrawn = 8192.0f;

// Where a direct draw on `surface` may land: the renderer's viewport cut to the surface (nothing where the
// two do not meet).
inline SDL_Rect viewportOnSurface(const SDL_Surface& surface, const SDL_Rect& viewport) {
    const SDL_Rect all{0, 0, surface.w, surface.h};
    SDL_Rect clip{};
    if (!SDL_IntersectRect(&viewport, &all, &clip)) clip = {0, 0, 0, 0};
    return clip;
}

// x / 255 rounded down, for x up to 65534 (every product of two channels).
inline Uint32 div255(Uint32 x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// A source pixel, premultiplied, with its alpha share `alphaOut` and the destination's share `keep`.
// Two channels go through each multiply (red with blue, alpha with green): every product fits in 16 bits,
// so the channels do not reach into each other and each comes out as a multiply of its own would.
inline Uint32 blendOver(Uint32 d, Uint32 srcPremultiplied, Uint32 alphaOut, Uint32 keep) {
    const Uint32 rb = ((d & 0x00FF00FFu) * keep >> 8) & 0x00FF00FFu;
    const Uint32 ag = ((d >> 8 & 0x00FF00FFu) * keep) & 0xFF00FF00u;
    return srcPremultiplied + rb + ag + (alphaOut << 24);
}

// The colour channels of `s` (ARGB) times `alpha`, shifted down by 8 each, alpha cleared.
inline Uint32 premultiplied(Uint32 s, Uint32 alpha) {
    return (((s & 0x00FF00FFu) * alpha >> 8) & 0x00FF00FFu) | (((s & 0x0000FF00u) * alpha >> 8) & 0x0000FF00u);
}

// `s` (ARGB) over `d`.
inline Uint32 blendPixel(Uint32 s, Uint32 d) {
    const Uint32 alpha = s >> 24;
    if (alpha == 0) return d;
    if (alpha == 0xFF) return s;
    return blendOver(d, premultiplied(s, alpha), (0xFFu * alpha) >> 8, 0xFFu - alpha);
}

}  // namespace frontend
