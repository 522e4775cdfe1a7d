#include "frontend/TurnedCopy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frontend/PixelBlend.h"

namespace frontend {

namespace {

// Pictures larger than this, or placed further out than kFarthestDrawn, are left to SDL: the fixed-point steps below
// then stay well inside an int.
constexpr int kLargest = 4096;
constexpr double kOne = 65536.0;  // 16.16 fixed point
constexpr int kHalf = 1 << 15;
constexpr double kPi = 3.14159265358979323846;

std::int64_t floorDiv(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// Narrows [from, to) to the steps i at which start + i * step lies in [0, end).
void within(std::int64_t start, std::int64_t step, std::int64_t end, int& from, int& to) {
    std::int64_t first = from, last = static_cast<std::int64_t>(to) - 1;
    if (step == 0) {
        if (start < 0 || start >= end) to = from;
        return;
    }
    // start + i * step >= 0 and <= end - 1.
    const std::int64_t a = floorDiv(-start, step), b = floorDiv(end - 1 - start, step);
    if (step > 0) {
        first = std::max(first, -floorDiv(start, step));  // the smallest i with i * step >= -start
        last = std::min(last, b);
    } else {
        first = std::max(first, -floorDiv(start - (end - 1), step));
        last = std::min(last, a);
    }
    if (first > last) {
        to = from;
        return;
    }
    from = static_cast<int>(first);
    to = static_cast<int>(last + 1);
}

}  // namespace

TurnedCopy::TurnedCopy(SDL_Surface* surface, const SDL_Rect& viewport)
    : surface_(surface), clip_(viewportOnSurface(*surface, viewport)), origin_{viewport.x, viewport.y} {}

bool TurnedCopy::copy(const SDL_Surface* picture, const SDL_FRect& dst, double angle, const SDL_FPoint* centre,
                      SDL_RendererFlip flip) {
    if (!picture || picture->format->format != SDL_PIXELFORMAT_ARGB8888 || !std::isfinite(angle)) return false;
    if (!(std::fabs(dst.x) <= kFarthestDrawn && std::fabs(dst.y) <= kFarthestDrawn)) return false;
    // SDL cuts the destination to whole pixels; a picture of another size is first scaled to it, nearest
    // pixel, stepping in 16.16 fixed point from half a step in.
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    if (w <= 0 || h <= 0 || w > kLargest || h > kLargest || picture->w <= 0 || picture->h <= 0 ||
        picture->w > kLargest || picture->h > kLargest)
        return false;
    auto scaleSteps = [](std::vector<int>& at, int from, int to) {
        at.resize(static_cast<std::size_t>(to));
        const auto step = (static_cast<std::uint32_t>(from) << 16) / static_cast<std::uint32_t>(to);
        std::uint32_t position = step / 2;
        for (int& k : at) {
            k = static_cast<int>(position >> 16);
            position += step;
        }
    };
    if (std::fmod(angle, 90.0) == 0.0) return false;
    scaleSteps(columns_, picture->w, w);
    scaleSteps(rows_, picture->h, h);
    const float centreX = centre ? centre->x : dst.w / 2.0f, centreY = centre ? centre->y : dst.h / 2.0f;
    if (!(std::fabs(centreX) <= kFarthestDrawn && std::fabs(centreY) <= kFarthestDrawn)) return false;
    const double cx = centreX, cy = centreY;
    const double radians = angle * (kPi / 180.0);
    const double sn = std::sin(radians), cs = std::cos(radians);

    // The turned picture's box: its outer pixels' centres turned, widened to whole pixels.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double insideX[2] = {0.5 - cx, w - 0.5 - cx}, insideY[2] = {0.5 - cy, h - 0.5 - cy};
    bool first = true;
    for (double px : insideX)
        for (double py : insideY) {
            const double x = px * cs - py * sn + cx, y = px * sn + py * cs + cy;
            if (first) {
                minX = maxX = x, minY = maxY = y;
                first = false;
            }
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    const int boxX = static_cast<int>(std::floor(minX)), boxY = static_cast<int>(std::floor(minY));
    const int boxW = static_cast<int>(std::ceil(maxX)) - boxX, boxH = static_cast<int>(std::ceil(maxY)) - boxY;

    // Where the box lands on the surface, cut to the clip.
    const int left = static_cast<int>(dst.x) + origin_.x + boxX, top = static_cast<int>(dst.y) + origin_.y + boxY;
    const int fromX = std::max(0, clip_.x - left), toX = std::min(boxW, clip_.x + clip_.w - left);
    const int fromY = std::max(0, clip_.y - top), toY = std::min(boxH, clip_.y + clip_.h - top);
    if (fromX >= toX || fromY >= toY) return true;

    // Each box pixel's centre, turned back into the picture, in 16.16 fixed point stepped along the row.
    const int stepSin = static_cast<int>(sn * kOne), stepCos = static_cast<int>(cs * kOne);
    const int fixedCx = static_cast<int>(cx * kOne), fixedCy = static_cast<int>(cy * kOne);
    // Mirroring reads the tables back to front; each table row is the start of a picture row.
    if ((flip & SDL_FLIP_HORIZONTAL) != 0) std::reverse(columns_.begin(), columns_.end());
    if ((flip & SDL_FLIP_VERTICAL) != 0) std::reverse(rows_.begin(), rows_.end());
    const auto* source = static_cast<const Uint8*>(picture->pixels);
    sourceRows_.resize(rows_.size());
    for (std::size_t k = 0; k < rows_.size(); ++k)
        sourceRows_[k] =
            reinterpret_cast<const Uint32*>(source + static_cast<std::ptrdiff_t>(rows_[k]) * picture->pitch);
    const int* columns = columns_.data();
    const Uint32* const* sourceRows = sourceRows_.data();
    auto* target = static_cast<Uint8*>(surface_->pixels);
    for (int j = fromY; j < toY; ++j) {
        const double px = boxX + 0.5 - cx, py = boxY + j + 0.5 - cy;
        const int rowX = static_cast<int>((stepCos * px + stepSin * py) + fixedCx - kHalf);
        const int rowY = static_cast<int>((-stepSin * px + stepCos * py) + fixedCy - kHalf);
        // Only the run of the row whose centres land inside the picture.
        int from = fromX, to = toX;
        within(rowX, stepCos, static_cast<std::int64_t>(w) << 16, from, to);
        within(rowY, -stepSin, static_cast<std::int64_t>(h) << 16, from, to);
        if (from >= to) continue;
        int sx = rowX + stepCos * from, sy = rowY - stepSin * from;
        auto* line = reinterpret_cast<Uint32*>(target + static_cast<std::ptrdiff_t>(top + j) * surface_->pitch) + left;
        // The next row's pixels lie far off in memory: asked for while this row is blended.
        if (j + 1 < toY) __builtin_prefetch(reinterpret_cast<const Uint8*>(line + from) + surface_->pitch, 1);
        for (int i = from; i < to; ++i, sx += stepCos, sy -= stepSin) {
            const Uint32 s = sourceRows[sy >> 16][columns[sx >> 16]];
            // Clear, solid and partly clear pixels come mixed along a picture's edges: all three are worked
            // out and one is picked, rather than guessed at by a branch.
            const Uint32 d = line[i], alpha = s >> 24;
            const Uint32 blended = blendOver(d, premultiplied(s, alpha), (0xFFu * alpha) >> 8, 0xFFu - alpha);
            const Uint32 over = alpha == 0xFF ? s : blended;
            line[i] = alpha == 0 ? d : over;
        }
    }
    return true;
}

}  // namespace frontend
