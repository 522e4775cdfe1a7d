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
            for (int tx = 0; tx < across_;) {
                if (!tiles_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(across_) +
                            static_cast<std::size_t>(tx)]) {
                    ++tx;
                    continue;
                }
                int end = tx;
                while (end < across_ && tiles_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(across_) +
                                               static_cast<std::size_t>(end)])
                    ++end;
                const int x = tx * kTile, count = (end * kTile < width_ ? end * kTile : width_) - x;
                for (int y = y0; y < y1; ++y) f(x, y, count);
                tx = end;
            }
        }
    }

private:
    std::vector<std::uint8_t> tiles_;
    int width_ = 0, height_ = 0, across_ = 0, down_ = 0;
    bool known_ = false;
};

}  // namespace frontend
