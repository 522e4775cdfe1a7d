/*
 * Keeps one byte per square tile, row by row, set once a draw may have touched that tile. reset()
 * sizes the grid and makes it known; after that add() and merge() only set marks, or make the grid
 * unknown when a box or another grid cannot be placed on it. An unknown grid ignores both until
 * the next reset().
 */
#include "frontend/DamageGrid.h"

#include <algorithm>
#include <cmath>

namespace frontend {

void DamageGrid::reset(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Rounded up so that a partial tile at the edge gets its own mark: a width of 540 gives 555 /
    // 16 = 34 tiles.
    across_ = (width_ + kTile - 1) / kTile;
    down_ = (height_ + kTile - 1) / kTile;
    tiles_.assign(static_cast<std::size_t>(across_) * static_cast<std::size_t>(down_), 0);
    known_ = true;
}

void DamageGrid::add(float x0, float y0, float x1, float y1) {
    if (!known_) return;
    // A box with a NaN or infinite edge cannot be placed on tiles, so the whole area counts as
    // drawn over.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) {
        known_ = false;
        return;
    }
    const float left = std::min(x0, x1) - kMargin, right = std::max(x0, x1) + kMargin;
    const float top = std::min(y0, y1) - kMargin, bottom = std::max(y0, y1) + kMargin;
    if (right < 0 || bottom < 0 || left >= static_cast<float>(width_) || top >= static_cast<float>(height_)) return;
    // Clamped before the conversion: a box reaching far off the area (a picture thrown off the field) has
    // edges no int holds.
    const int tx0 = static_cast<int>(std::floor(std::max(left, 0.0f))) / kTile;
    const int ty0 = static_cast<int>(std::floor(std::max(top, 0.0f))) / kTile;
    // The last tile is inclusive: x from 10 to 20 widens to 7..23 and marks tiles 0 and 1.
    const int tx1 = std::min(across_ - 1, static_cast<int>(std::floor(std::min(right, 1e6f))) / kTile);
    const int ty1 = std::min(down_ - 1, static_cast<int>(std::floor(std::min(bottom, 1e6f))) / kTile);
    for (int ty = ty0; ty <= ty1; ++ty)
        std::fill_n(tiles_.begin() + static_cast<std::ptrdiff_t>(ty) * across_ + tx0, tx1 - tx0 + 1, std::uint8_t{1});
}

void DamageGrid::merge(const DamageGrid& other) {
    if (!known_) return;
    if (!other.known_ || other.width_ != width_ || other.height_ != height_) {
        known_ = false;
        return;
    }
    for (std::size_t i = 0; i < tiles_.size(); ++i) tiles_[i] |= other.tiles_[i];
}

}  // namespace frontend
