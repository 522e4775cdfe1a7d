#pragma once
// Fills rectangles blended over a 32-bit surface, pixel for pixel as SDL's software renderer fills them
// (SDL_RenderFillRectF with SDL_BLENDMODE_BLEND): the rectangle cut to whole pixels, the colour
// premultiplied and each channel of what is under it shared out by a division by 255, rounded down. It
// is the same sum SDL works out, without its per-pixel routine. How SDL rounds depends on its build, so
// drawsLikeSdl() has SDL fill a set of samples once per pixel format and compares.

#include <SDL.h>

namespace frontend {

class RectFill {
public:
    // Draws on `surface` (locked by the caller where it must be) within `viewport`, the renderer's
    // viewport in surface pixels: rectangles are relative to its top-left and nothing lands outside it.
    RectFill(SDL_Surface* surface, const SDL_Rect& viewport);

    // `rect` in `color` blended over what is there. False, nothing drawn, where SDL would fill it
    // otherwise than this does.
    bool fill(const SDL_FRect& rect, SDL_Color color);

    // Whether fill() draws on surfaces of `format` what SDL's software renderer draws (checked once per
    // format).
    [[nodiscard]] static bool drawsLikeSdl(Uint32 format);

private:
    SDL_Surface* surface_;
    SDL_Rect clip_{};
    SDL_Point origin_{};
};

}  // namespace frontend
