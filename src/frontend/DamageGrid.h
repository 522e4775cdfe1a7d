#pragma once
// Which parts of an area were drawn over since a moment, in square tiles: the offscreen renderer puts back
// only those of its kept still layer instead of the whole of it. Marks are widened by a margin and to
// whole tiles, so a mark that covers what a draw touched covers every pixel it changed. Until reset(), or
// after everything(), the whole area counts as drawn over.

#include <cstdint>
#include <vector>

namespace frontend {

class DamageGrid {
public:
    static constexpr int kTile = 16;
    static constexpr float kMargin = 3.0f;

    // Nothing drawn over yet on an area of width x height pixels.
    void reset(int width, int height);
    // All of it drawn over (what was drawn is not known).
    void everything() { known_ = false; }
    // A draw that touched no pixel outside x0..x1, y0..y1 (in either order).
    void add(float x0, float y0, float x1, float y1);

    [[nodiscard]] bool known() const { return known_; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    // Each row's runs of pixels drawn over: f(x, y, count), runs left to right, rows top to bottom.
    template <class F>
    void forEachRun(F&& f) const {
        for (int ty = 0; ty < down_; ++ty) {
            const int y0 = ty * kTile, y1 = y0 + kTile < height_ ? y0 + kTile : height_;
            runsOfRow(ty, [&](int tx, int end) {
                const int x = tx * kTile, count = (end * kTile < width_ ? end * kTile : width_) - x;
                for (int y = y0; y < y1; ++y) f(x, y, count);
            });
        }
    }

    // Marks too what `other` marks; an area of another size, or one not known, makes all of it drawn over.
    void merge(const DamageGrid& other);

    // The tiles drawn over as rectangles: f(x, y, w, h), each row's runs of tiles, a run under one of the
    // same columns in the row above lengthening that one (cut at the area's edges).
    template <class F>
    void forEachRect(F&& f) const {
        struct Open {
            int tx, end, ty;
        };
        std::vector<Open> open, next;
        const auto close = [&](const Open& r, int tyEnd) {
            const int x = r.tx * kTile, y = r.ty * kTile;
            f(x, y, (r.end * kTile < width_ ? r.end * kTile : width_) - x,
              (tyEnd * kTile < height_ ? tyEnd * kTile : height_) - y);
        };
        for (int ty = 0; ty < down_; ++ty) {
            next.clear();
            runsOfRow(ty, [&](int tx, int end) {
                int top = ty;
                for (auto above = open.begin(); above != open.end(); ++above)
                    if (above->tx == tx && above->end == end) {
                        top = above->ty;
                        open.erase(above);
                        break;
                    }
                next.push_back({tx, end, top});
            });
            for (const Open& r : open) close(r, ty);
            open.swap(next);
        }
        for (const Open& r : open) close(r, down_);
    }

private:
    // The runs of marked tiles in tile row `ty`: f(tx, end) for tiles tx..end-1, left to right.
    template <class F>
    void runsOfRow(int ty, F&& f) const {
        const std::uint8_t* row = tiles_.data() + static_cast<std::size_t>(ty) * static_cast<std::size_t>(across_);
        for (int tx = 0; tx < across_;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < across_ && row[end]) ++end;
            f(tx, end);
            tx = end;
        }
    }

    std::vector<std::uint8_t> tiles_;
    int width_ = 0, height_ = 0, across_ = 0, down_ = 0;
    bool known_ = false;
};

}  // namespace frontend
