#pragma once
// Sort-and-sweep broad phase: finds every pair of overlapping bounding boxes without testing all
// n^2 pairs. Boxes are sorted by their lower bound on the axis where the box centres spread most
// (the long side of the portrait field), then each box is compared only with the boxes whose
// interval on that axis starts before its own ends.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/physics/Shapes.h"

namespace engine::physics {

class SweepAndPrune {
public:
    // Takes the boxes of one step; their indices are what forEachOverlap reports. The internal
    // buffers keep their capacity, so a steady number of boxes costs no allocation.
    void build(std::span<const Aabb> boxes);

    // Calls fn(i, j) with i < j once for each pair of built boxes that overlap (touching included).
    // The order follows the sweep, not the indices: callers that need a stable order sort the result.
    template <class Fn>
    void forEachOverlap(Fn&& fn) const {
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Entry& e = entries_[i];
            for (std::size_t k = i + 1; k < n; ++k) {
                const Entry& o = entries_[k];
                if (o.lo > e.hi) break;
                // Non-short-circuit on purpose: one well-predicted branch instead of four random ones.
                const bool apart = (o.lo1 > e.hi1) | (e.lo1 > o.hi1) | (o.lo2 > e.hi2) | (e.lo2 > o.hi2);
                if (apart) continue;
                if (e.index < o.index) {
                    fn(e.index, o.index);
                } else {
                    fn(o.index, e.index);
                }
            }
        }
    }

    // The same pairs collected into `out` (cleared first), sorted by (i, j).
    void findPairs(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const;

    // The sweep axis chosen by the last build: 0 = x, 1 = y, 2 = z.
    [[nodiscard]] int axis() const { return axis_; }

private:
    // The box's interval on the sweep axis first, then on the two other axes: small, and free of
    // per-access axis switches in the inner loop.
    struct Entry {
        float lo, hi;
        float lo1, hi1;
        float lo2, hi2;
        std::uint32_t index;
    };
    void assign(Entry& e, const Aabb& box) const;

    template <class Less>
    bool insertionSortWithin(Less less, std::size_t budget);

    std::vector<Entry> entries_;
    int axis_ = 0;
};

}  // namespace engine::physics
