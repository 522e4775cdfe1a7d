#pragma once
// Fills untextured triangles straight into a 32-bit surface, pixel for pixel as SDL's software renderer
// fills them (SDL_RenderGeometry without a texture): corners cut to whole pixels, the pixels whose
// centres lie inside by the top-left rule, colours interpolated between the corners, and blended the way
// SDL blends a surface onto another. SDL itself fills each blended triangle into a surface made for it
// and blits that; this draws the same pixels without the detour.
//
// How SDL's blit rounds depends on its build and on the processor (it picks a routine at run time), so
// drawsLikeSdl() first has SDL blend a set of sample pixels and compares: where SDL blends otherwise, the
// caller keeps drawing through SDL.

#include <SDL.h>

#include <cstdint>

namespace frontend {

class TriangleFill {
public:
    // Draws on `surface` (locked by the caller where it must be) within `viewport`, the renderer's
    // viewport in surface pixels: corners are relative to its top-left and nothing lands outside it.
    TriangleFill(SDL_Surface* surface, const SDL_Rect& viewport);

    // One triangle, in SDL_BLENDMODE_NONE or SDL_BLENDMODE_BLEND (others: false, nothing drawn).
    bool fill(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, SDL_BlendMode mode);

    // A rectangle (relative to the viewport, like the corners) whose pixels the caller paints over
    // opaquely before anything reads them: one-coloured triangles may leave it undrawn. Empty: none.
    void setHole(const SDL_Rect& hole) { hole_ = {hole.x + origin_.x, hole.y + origin_.y, hole.w, hole.h}; }

    // Whether fill() draws on surfaces of `format` what SDL's software renderer draws: the format is
    // ARGB8888 or RGB888, and SDL's blended blit onto it rounds as fill() does (checked once per format).
    [[nodiscard]] static bool drawsLikeSdl(Uint32 format);

private:
    SDL_Surface* surface_;
    SDL_Rect clip_{};
    SDL_Point origin_{};
    SDL_Rect hole_{0, 0, 0, 0};  // in surface pixels
};

}  // namespace frontend
