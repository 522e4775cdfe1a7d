#include "frontend/TriangleFill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>
#define KESTREL_TRIANGLE_FILL_SSE2 1
#endif

#include "frontend/FormatCheck.h"
#include "frontend/PixelBlend.h"
#include "frontend/SdlHandles.h"

namespace frontend {

namespace {

// SDL keeps corners in fixed point with one bit below the pixel, so a pixel's centre has whole coordinates.
constexpr int kFixedBits = 1;
struct Point {
    int x = 0, y = 0;
};

// Twice the signed area of (a, b, c), in fixed point.
std::int64_t cross(Point a, Point b, std::int64_t cx, std::int64_t cy) {
    return static_cast<std::int64_t>(b.x - a.x) * (cy - a.y) - static_cast<std::int64_t>(b.y - a.y) * (cx - a.x);
}

// The top-left rule: which edges own the pixel centres that lie exactly on them.
bool isTopLeft(Point a, Point b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// Where one edge bounds a row's run: the first x with k + x * step >= 0 (step > 0), or the last (step <
// 0), with `value` = k + x * step kept beside it, which lies in [0, |step|) once the bound is found.
// Guessed by a floating-point division on the first row (cheaper than a 64-bit integer one), then settled
// exactly. From row to row k grows by the same amount, so the bound moves by the same whole number of
// pixels and one more whenever the remainder carries over: no loop whose length the processor would
// have to guess.
struct EdgeBound {
    std::int64_t step = 0;
    std::int64_t x = 0;
    std::int64_t value = 0;
    std::int64_t size = 0;   // |step|
    std::int64_t whole = 0;  // how far x moves a row, before the carry
    std::int64_t part = 0;   // what value grows by a row, in [0, size)
    std::int64_t carry = 0;  // which way x moves when value reaches size
    void start(std::int64_t k, std::int64_t rowStep) {
        size = step > 0 ? step : -step;
        const double guess = std::floor(static_cast<double>(k) / static_cast<double>(size));
        x = static_cast<std::int64_t>(step > 0 ? -guess : guess);
        value = k + x * step;
        if (step > 0) {
            while (value - step >= 0) --x, value -= step;
            while (value < 0) ++x, value += step;
        } else {
            while (value + step >= 0) ++x, value += step;
            while (value < 0) --x, value -= step;
        }
        std::int64_t rows = rowStep / size, rest = rowStep % size;
        if (rest < 0) rest += size, --rows;
        part = rest;
        whole = step > 0 ? -rows : rows;
        carry = step > 0 ? -1 : 1;
    }
    void down() {
        value += part;
        const bool over = value >= size;
        value -= over ? size : 0;
        x += whole + (over ? carry : 0);
    }
};

// sum / area rounded down for a sum that grows by `step` a pixel (sum >= 0 on every pixel it is read
// at), kept as the quotient `value` and its remainder.
struct ChannelRun {
    std::int64_t value = 0, rest = 0, whole = 0, part = 0;
    void start(std::int64_t sum, std::int64_t step, std::int64_t area) {
        value = sum / area;
        rest = sum % area;
        if (rest < 0) rest += area, --value;
        whole = step / area;
        part = step % area;
        if (part < 0) part += area, --whole;
    }
    void next(std::int64_t area) {
        rest += part;
        const bool over = rest >= area;
        rest -= over ? area : 0;
        value += whole + (over ? 1 : 0);
    }
};

// One colour blended over a run of pixels: blendOver() of each, four at a time where the processor can.
void blendRun(Uint32* line, std::int64_t from, std::int64_t to, Uint32 pre, Uint32 alphaOut, Uint32 keep) {
    std::int64_t x = from;
#ifdef KESTREL_TRIANGLE_FILL_SSE2
    // Each channel of what is there times `keep`, shifted down by 8, plus the colour and its alpha.
    const __m128i zero = _mm_setzero_si128();
    const __m128i share = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i paint = _mm_set1_epi32(static_cast<int>(pre + (alphaOut << 24)));
    for (; x + 3 <= to; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(line + x);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), share), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), share), 8);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_packus_epi16(low, high), paint));
    }
#endif
    for (; x <= to; ++x) line[x] = blendOver(line[x], pre, alphaOut, keep);
}

SDL_Rect intersection(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{0, 0, 0, 0};
    if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
    return out;
}

bool checkBlend(Uint32 format) {
    constexpr int kSide = 256;
    SurfacePtr src(SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888));
    SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, format));
    if (!src || !dst || SDL_MUSTLOCK(src.get()) || SDL_MUSTLOCK(dst.get())) return false;
    SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND);
    auto at = [](SDL_Surface* s, int x, int y) -> Uint32& {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch)[x];
    };
    // Every alpha against every channel value, over destinations light, dark and in between.
    constexpr std::array<Uint32, 12> kUnder = {0, 1, 2, 51, 100, 127, 128, 170, 200, 253, 254, 255};
    for (Uint32 under : kUnder) {
        const Uint32 d = (under ^ 0x3C) << 24 | under << 16 | (0xFF - under) << 8 | (under ^ 0xA5);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const auto v = static_cast<Uint32>(x);
                at(src.get(), x, y) = static_cast<Uint32>(y) << 24 | v << 16 | (0xFF - v) << 8 | (v ^ 0x5A);
                at(dst.get(), x, y) = d;
            }
        if (SDL_BlitSurface(src.get(), nullptr, dst.get(), nullptr) != 0) return false;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (at(dst.get(), x, y) != blendPixel(at(src.get(), x, y), d)) return false;
    }
    return true;
}

}  // namespace

bool TriangleFill::drawsLikeSdl(Uint32 format) {
    static FormatCheck checks(checkBlend,
                              "SDL blends onto %s surfaces otherwise than expected; flat shapes are drawn through SDL");
    return checks.passes(format);
}

TriangleFill::TriangleFill(SDL_Surface* surface, const SDL_Rect& viewport) : surface_(surface) {
    const SDL_Rect all{0, 0, surface->w, surface->h};
    clip_ = intersection(viewport, all);
    origin_ = {viewport.x, viewport.y};
}

bool TriangleFill::fill(const SDL_Vertex& v0, const SDL_Vertex& v1, const SDL_Vertex& v2, SDL_BlendMode mode) {
    if (mode != SDL_BLENDMODE_NONE && mode != SDL_BLENDMODE_BLEND) return false;
    const SDL_Vertex* corners[3] = {&v0, &v1, &v2};
    Point d[3];
    for (int i = 0; i < 3; ++i) {
        const SDL_FPoint p = corners[i]->position;
        if (!(std::fabs(p.x) <= kFarthestDrawn && std::fabs(p.y) <= kFarthestDrawn)) return false;
        // SDL truncates towards zero, then moves by the viewport's corner.
        d[i] = {(static_cast<int>(p.x) + origin_.x) << kFixedBits, (static_cast<int>(p.y) + origin_.y) << kFixedBits};
    }
    std::int64_t area = cross(d[0], d[1], d[2].x, d[2].y);
    if (area == 0) return true;

    const int minX = std::min({d[0].x, d[1].x, d[2].x}), maxX = std::max({d[0].x, d[1].x, d[2].x});
    const int minY = std::min({d[0].y, d[1].y, d[2].y}), maxY = std::max({d[0].y, d[1].y, d[2].y});
    const SDL_Rect bounds{minX >> kFixedBits, minY >> kFixedBits, (maxX - minX) >> kFixedBits,
                          (maxY - minY) >> kFixedBits};
    const SDL_Rect rect = intersection(bounds, clip_);
    if (rect.w <= 0 || rect.h <= 0) return true;

    const bool clockwise = area > 0;
    const std::int64_t sign = clockwise ? 1 : -1;
    area = area < 0 ? -area : area;
    // Edge functions for corners 0, 1, 2 (each zero on the edge facing its corner), their steps per pixel
    // across and down, and their values at the centre of the rectangle's first pixel.
    const int next[3] = {1, 2, 0}, after[3] = {2, 0, 1};
    std::int64_t stepX[3], stepY[3], row[3], bias[3];
    const std::int64_t cx = (static_cast<std::int64_t>(rect.x) << kFixedBits) + (1 << kFixedBits) / 2;
    const std::int64_t cy = (static_cast<std::int64_t>(rect.y) << kFixedBits) + (1 << kFixedBits) / 2;
    for (int i = 0; i < 3; ++i) {
        const Point a = d[next[i]], b = d[after[i]];
        stepX[i] = sign * (static_cast<std::int64_t>(a.y - b.y) << kFixedBits);
        stepY[i] = sign * (static_cast<std::int64_t>(b.x - a.x) << kFixedBits);
        row[i] = sign * cross(a, b, cx, cy);
        bias[i] = isTopLeft(a, b, clockwise) ? 0 : -1;
    }

    const SDL_Color c[3] = {v0.color, v1.color, v2.color};
    const bool uniform =
        std::memcmp(&c[0], &c[1], sizeof(SDL_Color)) == 0 && std::memcmp(&c[1], &c[2], sizeof(SDL_Color)) == 0;
    const bool keepAlpha = surface_->format->Amask != 0;
    auto mapped = [&](int r, int g, int b, int a) {
        const Uint32 rgb = static_cast<Uint32>(r) << 16 | static_cast<Uint32>(g) << 8 | static_cast<Uint32>(b);
        // Blending goes through a surface with alpha; written as it is, it takes the target's format.
        if (mode == SDL_BLENDMODE_BLEND || keepAlpha) return rgb | static_cast<Uint32>(a) << 24;
        return rgb;
    };
    const Uint32 flat = mapped(c[0].r, c[0].g, c[0].b, c[0].a);
    const Uint32 flatAlpha = flat >> 24;
    const Uint32 flatPre = premultiplied(flat, flatAlpha);
    const Uint32 flatAlphaOut = (0xFFu * flatAlpha) >> 8, flatKeep = 0xFFu - flatAlpha;
    const bool blend = mode == SDL_BLENDMODE_BLEND;
    if (uniform && blend && flatAlpha == 0) return true;

    auto* base = static_cast<Uint8*>(surface_->pixels);
    EdgeBound edges[3];
    // Edges across the rows (stepX == 0) take in or leave out whole rows: `flatK` is k on the present row.
    std::int64_t flatK[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        edges[i].step = stepX[i];
        if (stepX[i] != 0)
            edges[i].start(row[i] + bias[i], stepY[i]);
        else
            flatK[i] = row[i] + bias[i];
    }
    const std::ptrdiff_t pitch = surface_->pitch;
    // The rows are taken a band at a time: first each edge walks down the band on its own (its state
    // kept in registers, no branch to guess), narrowing every row's run; then the runs are drawn, with
    // the pixels of a row a few rows down asked for while one is blended (rows lie far apart in memory).
    constexpr int kBand = 32, kAhead = 4;
    std::int64_t runFrom[kBand], runTo[kBand];
    // The hole's columns, relative to the rectangle.
    const std::int64_t holeFrom = hole_.x - rect.x, holeTo = hole_.x + hole_.w - 1 - rect.x;
    for (int bandY = 0; bandY < rect.h; bandY += kBand) {
        const int rows = std::min(kBand, rect.h - bandY);
        for (int r = 0; r < rows; ++r) runFrom[r] = 0, runTo[r] = rect.w - 1;
        for (int i = 0; i < 3; ++i) {
            if (stepX[i] == 0) {
                std::int64_t k = flatK[i];
                for (int r = 0; r < rows; ++r) {
                    if (bandY + r > 0) k += stepY[i];
                    if (k < 0) runTo[r] = -1;
                }
                flatK[i] = k;
                continue;
            }
            EdgeBound e = edges[i];
            const int first = bandY == 0 ? 1 : 0;
            if (stepX[i] > 0) {
                if (first) runFrom[0] = std::max<std::int64_t>(runFrom[0], e.x);
                for (int r = first; r < rows; ++r) {
                    e.down();
                    runFrom[r] = std::max(runFrom[r], e.x);
                }
            } else {
                if (first) runTo[0] = std::min<std::int64_t>(runTo[0], e.x);
                for (int r = first; r < rows; ++r) {
                    e.down();
                    runTo[r] = std::min(runTo[r], e.x);
                }
            }
            edges[i] = e;
        }
        auto* bandLine = reinterpret_cast<Uint32*>(base + static_cast<std::ptrdiff_t>(rect.y + bandY) * pitch) + rect.x;
        for (int r = 0; r < kAhead && r < rows; ++r)
            if (runFrom[r] <= runTo[r])
                __builtin_prefetch(reinterpret_cast<const Uint8*>(bandLine + runFrom[r]) + r * pitch, 1);
        for (int r = 0; r < rows; ++r) {
            if (r + kAhead < rows && runFrom[r + kAhead] <= runTo[r + kAhead])
                __builtin_prefetch(
                    reinterpret_cast<const Uint8*>(bandLine + runFrom[r + kAhead]) + (r + kAhead) * pitch, 1);
            const std::int64_t from = runFrom[r], to = runTo[r];
            if (from > to) continue;
            const int y = bandY + r;
            auto* line = reinterpret_cast<Uint32*>(reinterpret_cast<Uint8*>(bandLine) + r * pitch);
            if (uniform) {
                auto paint = [&](std::int64_t firstX, std::int64_t lastX) {
                    if (firstX > lastX) return;
                    if (!blend || flatAlpha == 0xFF)
                        std::fill(line + firstX, line + lastX + 1, flat);
                    else
                        blendRun(line, firstX, lastX, flatPre, flatAlphaOut, flatKeep);
                };
                const int surfaceY = rect.y + y;
                if (hole_.w > 0 && surfaceY >= hole_.y && surfaceY < hole_.y + hole_.h && holeFrom <= to &&
                    holeTo >= from) {
                    paint(from, holeFrom - 1);
                    paint(holeTo + 1, to);
                } else {
                    paint(from, to);
                }
                continue;
            }
            // Each channel is the corners' weighted sum over the area, rounded down; along the row the sum
            // grows by the same amount every pixel, so its quotient and remainder are carried from pixel to
            // pixel rather than divided anew.
            std::int64_t w[3];
            for (int i = 0; i < 3; ++i) w[i] = row[i] + stepY[i] * y + stepX[i] * from;
            ChannelRun channels[4];
            Uint8 SDL_Color::*const parts[4] = {&SDL_Color::r, &SDL_Color::g, &SDL_Color::b, &SDL_Color::a};
            for (int k = 0; k < 4; ++k) {
                const Uint8 SDL_Color::*part = parts[k];
                channels[k].start(w[0] * (c[0].*part) + w[1] * (c[1].*part) + w[2] * (c[2].*part),
                                  stepX[0] * (c[0].*part) + stepX[1] * (c[1].*part) + stepX[2] * (c[2].*part), area);
            }
            for (std::int64_t x = from; x <= to; ++x) {
                const Uint32 pixel = mapped(static_cast<int>(channels[0].value), static_cast<int>(channels[1].value),
                                            static_cast<int>(channels[2].value), static_cast<int>(channels[3].value));
                line[x] = blend ? blendPixel(pixel, line[x]) : pixel;
                for (ChannelRun& channel : channels) channel.next(area);
            }
        }
    }
    return true;
}

}  // namespace frontend
