#include "frontend/ScaledCopy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#define KESTREL_SCALED_COPY_SSE2 1
#endif

#include "frontend/FormatCheck.h"
#include "frontend/PixelBlend.h"
#include "frontend/SdlHandles.h"

namespace frontend {

namespace {

// Pictures and destinations larger than this are left to SDL: the fixed-point steps below then stay
// well inside 32 bits.
constexpr int kLargestScaled = 4096;

// Which of `from` pixels each of `to` takes, nearest pixel, stepping in 16.16 fixed point from half a
// step in.
void scaleSteps(std::vector<int>& at, int start, int from, int to) {
    at.resize(static_cast<std::size_t>(to));
    const auto step = (static_cast<std::uint32_t>(from) << 16) / static_cast<std::uint32_t>(to);
    std::uint32_t position = step / 2;
    for (int& k : at) {
        k = start + static_cast<int>(position >> 16);
        position += step;
    }
}

// `s` (ARGB) tinted by the colour mod (r, g, b) and alpha mod `ma`, over `d`, each channel divided by 255
// and rounded down, as SDL's scaled and modulated blits work it out.
struct Tint {
    Uint32 r, g, b, a;
    bool colour;  // whether the colour mod is anything but white
};

template <bool kColour>
inline Uint32 blendDivided(Uint32 s, Uint32 d, const Tint& tint) {
    Uint32 a = div255((s >> 24) * tint.a);
    Uint32 r = s >> 16 & 0xFF, g = s >> 8 & 0xFF, b = s & 0xFF;
    if constexpr (kColour) {
        r = div255(r * tint.r);
        g = div255(g * tint.g);
        b = div255(b * tint.b);
    }
    const Uint32 keep = 0xFF - a;
    r = div255(r * a) + div255((d >> 16 & 0xFF) * keep);
    g = div255(g * a) + div255((d >> 8 & 0xFF) * keep);
    b = div255(b * a) + div255((d & 0xFF) * keep);
    a = a + div255((d >> 24) * keep);
    return a << 24 | r << 16 | g << 8 | b;
}

// The picture's pixels a row of the destination takes: a run of the picture's row where the copy is at
// its size, the columns' table otherwise.
struct RowSource {
    const Uint32* line;
    const int* columns;  // nullptr: line[i] for the destination's i-th pixel
    [[nodiscard]] Uint32 operator[](int i) const { return columns ? line[columns[i]] : line[i]; }
};

#ifdef KESTREL_SCALED_COPY_SSE2
inline __m128i gather4(const RowSource& from, int i) {
    if (!from.columns) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from.line + i));
    const int* c = from.columns + i;
    return _mm_set_epi32(static_cast<int>(from.line[c[3]]), static_cast<int>(from.line[c[2]]),
                         static_cast<int>(from.line[c[1]]), static_cast<int>(from.line[c[0]]));
}

// x / 255 rounded down in each 16-bit lane, for x up to 65534.
inline __m128i div255x8(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Each pixel's alpha (its lane 3) in all four of its lanes.
inline __m128i alphaEverywhere(__m128i pixels) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels, one channel a 16-bit lane, blended by blendDivided().
inline __m128i blendDivided2(__m128i s, __m128i d, __m128i mod, __m128i alphaLanes) {
    const __m128i full = _mm_set1_epi16(0xFF);
    const __m128i t = div255x8(_mm_mullo_epi16(s, mod));
    const __m128i a = alphaEverywhere(t);
    // Colours times alpha; alpha itself stays (times 255, divided by 255).
    const __m128i by = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, full));
    const __m128i c = div255x8(_mm_mullo_epi16(t, by));
    return _mm_add_epi16(c, div255x8(_mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
}

// Two pixels blended by blendPixel()'s arithmetic, before its clear and solid pixels are picked out.
inline __m128i blendShifted2(__m128i s, __m128i d, __m128i alphaLanes) {
    const __m128i full = _mm_set1_epi16(0xFF);
    const __m128i a = alphaEverywhere(s);
    const __m128i t = _mm_or_si128(_mm_andnot_si128(alphaLanes, s), _mm_and_si128(alphaLanes, full));
    const __m128i c = _mm_srli_epi16(_mm_mullo_epi16(t, a), 8);
    return _mm_add_epi16(c, _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, a)), 8));
}
#endif

// count pixels of `out` with the row's source blended over them: by shifts (blendPixel) or, `kDivided`,
// tinted and divided (blendDivided), `kept` masking what is written.
template <bool kDivided>
void blendRow(Uint32* out, const RowSource& from, int count, const Tint& tint, Uint32 kept) {
    int i = 0;
#ifdef KESTREL_SCALED_COPY_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i mod = _mm_set_epi16(
        static_cast<short>(tint.a), static_cast<short>(tint.r), static_cast<short>(tint.g), static_cast<short>(tint.b),
        static_cast<short>(tint.a), static_cast<short>(tint.r), static_cast<short>(tint.g), static_cast<short>(tint.b));
    const __m128i keptMask = _mm_set1_epi32(static_cast<int>(kept));
    const __m128i solid = _mm_set1_epi32(0xFF);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = gather4(from, i);
        auto* at = reinterpret_cast<__m128i*>(out + i);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
        const __m128i dLow = _mm_unpacklo_epi8(d, zero), dHigh = _mm_unpackhi_epi8(d, zero);
        if constexpr (kDivided) {
            const __m128i blended = _mm_packus_epi16(blendDivided2(sLow, dLow, mod, alphaLanes),
                                                     blendDivided2(sHigh, dHigh, mod, alphaLanes));
            _mm_storeu_si128(at, _mm_and_si128(blended, keptMask));
        } else {
            const __m128i blended =
                _mm_packus_epi16(blendShifted2(sLow, dLow, alphaLanes), blendShifted2(sHigh, dHigh, alphaLanes));
            // Clear pixels leave what is there, solid ones replace it.
            const __m128i alpha = _mm_srli_epi32(s, 24);
            const __m128i clear = _mm_cmpeq_epi32(alpha, zero), opaque = _mm_cmpeq_epi32(alpha, solid);
            const __m128i over = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, blended));
            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, over)));
        }
    }
#endif
    for (; i < count; ++i) {
        if constexpr (kDivided) {
            out[i] =
                (tint.colour ? blendDivided<true>(from[i], out[i], tint) : blendDivided<false>(from[i], out[i], tint)) &
                kept;
        } else {
            out[i] = blendPixel(from[i], out[i]);
        }
    }
}

}  // namespace

ScaledCopy::ScaledCopy(SDL_Surface* surface, const SDL_Rect& viewport)
    : surface_(surface), clip_(viewportOnSurface(*surface, viewport)), origin_{viewport.x, viewport.y} {}

bool ScaledCopy::copy(const SDL_Surface* picture, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color mod) {
    if (!picture || picture->format->format != SDL_PIXELFORMAT_ARGB8888 || picture->w <= 0 || picture->h <= 0 ||
        picture->w > kLargestScaled || picture->h > kLargestScaled)
        return false;
    if (!(std::fabs(dst.x) <= kFarthestDrawn && std::fabs(dst.y) <= kFarthestDrawn && dst.w >= 0 &&
          dst.w <= kLargestScaled && dst.h >= 0 && dst.h <= kLargestScaled))
        return false;
    const SDL_Rect part = src ? *src : SDL_Rect{0, 0, picture->w, picture->h};
    // A part reaching off the picture SDL cuts first; left to it.
    if (part.w <= 0 || part.h <= 0 || part.x < 0 || part.y < 0 || part.x + part.w > picture->w ||
        part.y + part.h > picture->h)
        return false;
    // SDL cuts the destination to whole pixels, then moves it by the viewport's corner.
    const SDL_Rect to{static_cast<int>(dst.x) + origin_.x, static_cast<int>(dst.y) + origin_.y, static_cast<int>(dst.w),
                      static_cast<int>(dst.h)};
    if (to.w <= 0 || to.h <= 0) return false;
    const bool scaled = to.w != part.w || to.h != part.h;
    const bool tinted = (mod.r & mod.g & mod.b & mod.a) != 0xFF;
    const bool onSurface = to.x >= 0 && to.y >= 0 && to.x + to.w <= surface_->w && to.y + to.h <= surface_->h;
    SDL_Rect shown{};
    if (!SDL_IntersectRect(&to, &clip_, &shown)) return true;
    // A scaled copy inside the surface but not inside the viewport SDL cuts by its own proportions.
    if (scaled && onSurface && (shown.w != to.w || shown.h != to.h)) return false;
    // At the picture's own size and untinted SDL blends with shifts; scaled onto the surface, or tinted,
    // it divides. (A scaled copy reaching off the surface SDL first scales into a surface of its own and
    // then blends that at its size.)
    const bool divided = tinted || (scaled && onSurface);

    if (scaled) {
        scaleSteps(columns_, part.x, part.w, to.w);
        scaleSteps(rows_, part.y, part.h, to.h);
    }
    const auto* source = static_cast<const Uint8*>(picture->pixels);
    auto* target = static_cast<Uint8*>(surface_->pixels);
    const Tint tint{mod.r, mod.g, mod.b, mod.a, (mod.r & mod.g & mod.b) != 0xFF};
    // Onto a surface without an alpha channel SDL's dividing blend writes none.
    const Uint32 kept = surface_->format->Amask != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (int y = shown.y; y < shown.y + shown.h; ++y) {
        const int row = scaled ? rows_[static_cast<std::size_t>(y - to.y)] : part.y + (y - to.y);
        const auto* line = reinterpret_cast<const Uint32*>(source + static_cast<std::ptrdiff_t>(row) * picture->pitch);
        auto* out = reinterpret_cast<Uint32*>(target + static_cast<std::ptrdiff_t>(y) * surface_->pitch) + shown.x;
        const RowSource from = scaled ? RowSource{line, columns_.data() + (shown.x - to.x)}
                                      : RowSource{line + part.x + (shown.x - to.x), nullptr};
        if (divided)
            blendRow<true>(out, from, shown.w, tint, kept);
        else
            blendRow<false>(out, from, shown.w, tint, kept);
    }
    return true;
}

namespace {

// Has SDL's software renderer copy a picture holding every alpha against a spread of channel values, tinted at
// its own size and untinted at twice its size, over destinations light, dark and in between, and compares
// each pixel with blendDivided().
bool checkCopies(Uint32 format) {
    constexpr int kAcross = 64, kDown = 256;
    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, kAcross, kDown, 32, SDL_PIXELFORMAT_ARGB8888));
    SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 2 * kAcross, 2 * kDown, 32, format));
    if (!picture || !target || SDL_MUSTLOCK(picture.get()) || SDL_MUSTLOCK(target.get())) return false;
    auto at = [](SDL_Surface* s, int x, int y) -> Uint32& {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch)[x];
    };
    for (int y = 0; y < kDown; ++y)
        for (int x = 0; x < kAcross; ++x) {
            const auto v = static_cast<Uint32>(x * 4 + y % 4);
            at(picture.get(), x, y) = static_cast<Uint32>(y) << 24 | v << 16 | (0xFF - v) << 8 | (v ^ 0x5A);
        }
    RendererPtr sdl(SDL_CreateSoftwareRenderer(target.get()));
    if (!sdl) return false;
    TexturePtr texture(SDL_CreateTextureFromSurface(sdl.get(), picture.get()));
    if (!texture) return false;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    const Uint32 kept = target->format->Amask != 0 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    struct Sample {
        int scale;
        SDL_Color mod;
    };
    constexpr Sample kSamples[] = {
        {1, {200, 99, 13, 255}}, {1, {255, 255, 255, 77}}, {1, {7, 255, 180, 140}}, {2, {255, 255, 255, 255}}};
    constexpr Uint32 kUnder[] = {0, 1, 128, 200, 254, 255};
    for (const Sample& sample : kSamples)
        for (Uint32 under : kUnder) {
            const Uint32 d = (under ^ 0x3C) << 24 | under << 16 | (0xFF - under) << 8 | (under ^ 0xA5);
            for (int y = 0; y < target->h; ++y)
                for (int x = 0; x < target->w; ++x) at(target.get(), x, y) = d;
            SDL_SetTextureColorMod(texture.get(), sample.mod.r, sample.mod.g, sample.mod.b);
            SDL_SetTextureAlphaMod(texture.get(), sample.mod.a);
            const SDL_FRect dst{0, 0, static_cast<float>(kAcross * sample.scale),
                                static_cast<float>(kDown * sample.scale)};
            if (SDL_RenderCopyF(sdl.get(), texture.get(), nullptr, &dst) != 0) return false;
            SDL_RenderFlush(sdl.get());
            const Tint tint{sample.mod.r, sample.mod.g, sample.mod.b, sample.mod.a, true};
            for (int y = 0; y < kDown; ++y)
                for (int x = 0; x < kAcross; ++x)
                    if (at(target.get(), x * sample.scale, y * sample.scale) !=
                        (blendDivided<true>(at(picture.get(), x, y), d, tint) & kept))
                        return false;
        }
    return true;
}

}  // namespace

bool ScaledCopy::drawsLikeSdl(Uint32 format) {
    static FormatCheck checks(
        checkCopies,
        "SDL copies scaled or tinted pictures onto %s surfaces otherwise than expected; they are drawn through SDL");
    return checks.passes(format);
}

}  // namespace frontend
