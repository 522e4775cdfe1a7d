#pragma once
// Copies a picture turned about a point (and mirrored) straight into a 32-bit surface, pixel for pixel as
// SDL's software renderer draws SDL_RenderCopyExF of a picture of that size: SDL turns the picture into a
// surface of its own and blends that on; this blends each pixel where it lands, without the detour.
//
// What it draws as SDL does (checked against SDL's output by the tests): the whole picture, scaled to the
// destination's size as SDL scales it, at any angle other than a whole number of quarter turns (which SDL
// turns another way), blended without colour or alpha modulation onto a surface
// TriangleFill::drawsLikeSdl() accepts. Anything else is left to SDL.

#include <SDL.h>

#include <vector>

namespace frontend {

class TurnedCopy {
public:
    // Draws on `surface` (locked by the caller where it must be) within `viewport`, the renderer's
    // viewport in surface pixels: destinations are relative to its top-left and nothing lands outside it.
    TurnedCopy(SDL_Surface* surface, const SDL_Rect& viewport);

    // `picture` (ARGB8888) turned by `angle` degrees clockwise about `centre` (relative to `dst`; nullptr:
    // its middle), mirrored by `flip`, blended over what is there. False, nothing drawn, where SDL would
    // draw it otherwise than this does.
    bool copy(const SDL_Surface* picture, const SDL_FRect& dst, double angle, const SDL_FPoint* centre,
              SDL_RendererFlip flip);

private:
    SDL_Surface* surface_;
    SDL_Rect clip_{};
    SDL_Point origin_{};
    // Which picture column and row each pixel of the destination's size takes (mirrored where the copy
    // is), and where each of those rows starts.
    std::vector<int> columns_;
    std::vector<int> rows_;
    std::vector<const Uint32*> sourceRows_;
};

}  // namespace frontend
