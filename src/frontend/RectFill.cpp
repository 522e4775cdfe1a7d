/*
 * Blends a plain colour over rectangles straight in a 32-bit surface's memory, with the arithmetic
 * expected of SDL's software renderer. fill() clips the rectangle and hands each row to
 * blendRun(), which takes four pixels at a time with SSE2 and the rest through blendOne().
 * drawsLikeSdl() tells whether SDL's own output for a format equals blendOne(), so the SSE2 path
 * has to stay bit for bit the same as that function.
 */
#include "frontend/RectFill.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#define KESTREL_RECT_FILL_SSE2 1
#endif

#include "frontend/FormatCheck.h"
#include "frontend/PixelBlend.h"
#include "frontend/SdlHandles.h"

namespace frontend {

namespace {

// The colour premultiplied (alpha in its own byte), and what is left of the destination's share.
struct Paint {
    Uint32 premultiplied;
    Uint32 keep;
};

// Each division rounds down: a channel of 200 at alpha 128 gives 25600 / 255 = 100, and keep is
// 127.
Paint paintOf(SDL_Color c) {
    const Uint32 a = c.a;
    return {a << 24 | div255(c.r * a) << 16 | div255(c.g * a) << 8 | div255(c.b * a), 0xFFu - a};
}

// A destination channel of 100 with keep 127 gives 49, so over the 100 of paintOf()'s example the
// result is 149. Both shares are rounded down and their weights add up to 255, so no channel
// passes 255 or carries into its neighbour.
inline Uint32 blendOne(Uint32 d, const Paint& paint, Uint32 kept) {
    const Uint32 k = paint.keep;
    const Uint32 under = div255((d >> 24) * k) << 24 | div255((d >> 16 & 0xFF) * k) << 16 |
                         div255((d >> 8 & 0xFF) * k) << 8 | div255((d & 0xFF) * k);
    return (paint.premultiplied + under) & kept;
}

void blendRun(Uint32* out, int count, const Paint& paint, Uint32 kept) {
    int i = 0;
#ifdef KESTREL_RECT_FILL_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(paint.keep));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i paint4 = _mm_set1_epi32(static_cast<int>(paint.premultiplied));
    const __m128i keptMask = _mm_set1_epi32(static_cast<int>(kept));
    // div255() on eight 16-bit lanes. The largest product, 65025, plus 1 and its own high byte is
    // 65280, which still fits a lane; the shifts must be the logical ones, as lanes above 32767
    // would otherwise count as negative.
    auto shared = [&](__m128i d) {
        const __m128i x = _mm_mullo_epi16(d, keep);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(out + i);
        const __m128i d = _mm_loadu_si128(at);
        // Bytes are widened to 16 bits for the multiply and packed again; no lane exceeds 255, so
        // the saturating pack changes nothing.
        const __m128i under = _mm_packus_epi16(shared(_mm_unpacklo_epi8(d, zero)), shared(_mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(at, _mm_and_si128(_mm_add_epi32(under, paint4), keptMask));
    }
#endif
    for (; i < count; ++i) out[i] = blendOne(out[i], paint, kept);
}

// Has SDL's software renderer fill rows in every alpha (and colours spread with it) over destinations of
// every channel value, and compares each pixel with blendOne().
bool checkFills(Uint32 format) {
    constexpr int kSide = 256;
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, format));
    if (!target || SDL_MUSTLOCK(target.get())) return false;
    auto at = [](SDL_Surface* s, int x, int y) -> Uint32& {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch)[x];
    };
    // Each channel runs through all 256 values once along a row, in a different order per channel.
    auto under = [](int x) {
        const auto v = static_cast<Uint32>(x);
        return (v ^ 0x3C) << 24 | v << 16 | (0xFF - v) << 8 | (v ^ 0xA5);
    };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) at(target.get(), x, y) = under(x);
    RendererPtr sdl(SDL_CreateSoftwareRenderer(target.get()));
    if (!sdl) return false;
    SDL_SetRenderDrawBlendMode(sdl.get(), SDL_BLENDMODE_BLEND);
    auto colourOf = [](int alpha) {
        const auto a = static_cast<Uint32>(alpha);
        return SDL_Color{static_cast<Uint8>(a * 7), static_cast<Uint8>(a * 13 + 5), static_cast<Uint8>(a * 29 + 101),
                         static_cast<Uint8>(a)};
    };
    // Row y is filled with alpha y, so the square meets every pairing of an alpha with a
    // destination channel value.
    for (int y = 0; y < kSide; ++y) {
        const SDL_Color c = colourOf(y);
        SDL_SetRenderDrawColor(sdl.get(), c.r, c.g, c.b, c.a);
        const SDL_FRect row{0, static_cast<float>(y), kSide, 1};
        if (SDL_RenderFillRectF(sdl.get(), &row) != 0) return false;
    }
    // SDL may hold the fills in its queue; they must have reached the pixels before these are
    // read.
    SDL_RenderFlush(sdl.get());
    const Uint32 kept = target->format->Amask != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (int y = 0; y < kSide; ++y) {
        const Paint paint = paintOf(colourOf(y));
        for (int x = 0; x < kSide; ++x)
            if (at(target.get(), x, y) != blendOne(under(x), paint, kept)) return false;
    }
    return true;
}

}  // namespace

// The corner is kept apart from the clip, as the two differ when the viewport starts off the
// surface: at x = -10 the clip begins at 0 but rectangles still move by -10.
RectFill::RectFill(SDL_Surface* surface, const SDL_Rect& viewport)
    : surface_(surface), clip_(viewportOnSurface(*surface, viewport)), origin_{viewport.x, viewport.y} {}

bool RectFill::fill(const SDL_FRect& rect, SDL_Color color) {
    // Written as a negated test so that a NaN also ends here, before the casts to int. False means
    // nothing was drawn.
    if (!(std::fabs(rect.x) <= kFarthestDrawn && std::fabs(rect.y) <= kFarthestDrawn && rect.w >= 0 &&
          rect.w <= kFarthestDrawn && rect.h >= 0 && rect.h <= kFarthestDrawn))
        return false;
    // SDL cuts the rectangle to whole pixels (at least one each way), then moves it by the viewport's
    // corner.
    const SDL_Rect to{static_cast<int>(rect.x) + origin_.x, static_cast<int>(rect.y) + origin_.y,
                      std::max(static_cast<int>(rect.w), 1), std::max(static_cast<int>(rect.h), 1)};
    SDL_Rect shown{};
    // Nothing visible still counts as done. With a viewport corner at x = 5, a rectangle at x =
    // 10.7 and 0.4 wide covers just column 15.
    if (!SDL_IntersectRect(&to, &clip_, &shown)) return true;
    const Paint paint = paintOf(color);
    // Onto a surface without an alpha channel SDL writes none.
    const Uint32 kept = surface_->format->Amask != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    auto* base = static_cast<Uint8*>(surface_->pixels);
    // Rows are stepped in bytes, since the pitch may be larger than the width times four.
    for (int y = shown.y; y < shown.y + shown.h; ++y)
        blendRun(reinterpret_cast<Uint32*>(base + static_cast<std::ptrdiff_t>(y) * surface_->pitch) + shown.x, shown.w,
                 paint, kept);
    return true;
}

bool RectFill::drawsLikeSdl(Uint32 format) {
    static FormatCheck checks(
        checkFills, "SDL fills blended rectangles on %s surfaces otherwise than expected; they are filled through SDL");
    return checks.passes(format);
}

}  // namespace frontend
