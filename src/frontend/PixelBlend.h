#pragma once
// A 32-bit pixel blended over another the way SDL's blended blit of 32-bit surfaces does it on the
// machines checked (TriangleFill::drawsLikeSdl() checks the one it runs on): each channel in its own
// byte, the source's alpha 1..254 shared out with a shift by 8 rather than a division by 255.

#include <SDL.h>

namespace frontend {

// Corners and places further out than this are left to SDL: the products of its integer arithmetic then
// stay well inside an int, as SDL computes them.
inline constexpr float kFarthestDrawn = 8192.0f;

// A source pixel, premultiplied, with its alpha share `alphaOut` and the destination's share `keep`.
inline Uint32 blendOver(Uint32 d, Uint32 srcPremultiplied, Uint32 alphaOut, Uint32 keep) {
    const Uint32 r = ((d >> 16 & 0xFF) * keep) >> 8;
    const Uint32 g = ((d >> 8 & 0xFF) * keep) >> 8;
    const Uint32 b = ((d & 0xFF) * keep) >> 8;
    const Uint32 a = ((d >> 24) * keep) >> 8;
    return srcPremultiplied + (r << 16 | g << 8 | b) + ((alphaOut + a) << 24);
}

// `s` (ARGB) over `d`.
inline Uint32 blendPixel(Uint32 s, Uint32 d) {
    const Uint32 alpha = s >> 24;
    if (alpha == 0) return d;
    if (alpha == 0xFF) return s;
    const Uint32 pre =
        (((s >> 16 & 0xFF) * alpha) >> 8) << 16 | (((s >> 8 & 0xFF) * alpha) >> 8) << 8 | ((s & 0xFF) * alpha) >> 8;
    return blendOver(d, pre, (0xFFu * alpha) >> 8, 0xFFu - alpha);
}

}  // namespace frontend
