#pragma once
// Sort-and-sweep broad phase: finds every pair of overlapping bounding boxes without testing all
// n^2 pairs. Boxes are sorted by their lower bound on the axis where the box centres spread most
// (the long side of the portrait field), then each box is compared only with the boxes whose
// interval on that axis starts before its own ends.
//
// A crowd lined up across the sweep axis (airplanes queued along the field's short side) would
// still compare every box of the line with every other, so the field is also cut into bands
// across the second axis, each swept on its own. A box goes into every band it reaches; a pair
// is reported only in the first band both share, so each pair comes out once.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/physics/Shapes.h"

namespace engine::physics {

class SweepAndPrune {
public:
    // Takes the boxes of one step; their indices are what forEachOverlap reports. Boxes flagged in
    // `fixed` (one flag per box, or empty for none) are never paired with one another: scenery that
    // cannot touch scenery is left out of the sweep instead of being filtered afterwards. The internal
    // buffers keep their capacity, so a steady number of boxes costs no allocation.
    void build(std::span<const Aabb> boxes, std::span<const std::uint8_t> fixed = {});

    // Calls fn(i, j) with i < j once for each pair of built boxes that overlap (touching included),
    // but two fixed boxes. The order follows the sweep, not the indices: callers that need a stable
    // order sort the result.
    template <class Fn>
    void forEachOverlap(Fn&& fn) const {
        for (std::uint32_t band = 0; band < bands_.size(); ++band) {
            const Band& b = bands_[band];
            const Entry* moving = lanes_.data() + b.begin;
            const Entry* movingEnd = moving + b.moving;
            const Entry* fixed = movingEnd;
            const Entry* fixedEnd = fixed + b.fixed;
            for (const Entry* e = moving; e != movingEnd; ++e) scan(band, *e, e + 1, movingEnd, fn);
            // The two sorted lanes walked side by side: the box that starts first meets the boxes of
            // the other lane that start within its interval.
            while (moving != movingEnd && fixed != fixedEnd) {
                if (moving->lo <= fixed->lo) {
                    scan(band, *moving, fixed, fixedEnd, fn);
                    ++moving;
                } else {
                    scan(band, *fixed, moving, movingEnd, fn);
                    ++fixed;
                }
            }
        }
    }

    // The same pairs collected into `out` (cleared first), sorted by (i, j).
    void findPairs(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const;

    // The sweep axis chosen by the last build: 0 = x, 1 = y, 2 = z.
    [[nodiscard]] int axis() const { return axis_; }
    // The number of bands the last build cut the field into (1 for a few boxes).
    [[nodiscard]] std::size_t bands() const { return bands_.size(); }

private:
    // The box's interval on the sweep axis first, then on the band axis and the third axis: small,
    // and free of per-access axis switches in the inner loop.
    struct Entry {
        float lo, hi;
        float lo1, hi1;
        float lo2, hi2;
        std::uint32_t index;
        std::uint32_t firstBand;  // the lowest band the box reaches
    };
    // One band's boxes in lanes_: the moving ones, then the fixed ones, each sorted like entries_.
    struct Band {
        std::uint32_t begin = 0;
        std::uint32_t moving = 0;
        std::uint32_t fixed = 0;
    };

    // Reports `e` with each box from `from` on that starts within e's interval on the sweep axis.
    template <class Fn>
    static void scan(std::uint32_t band, const Entry& e, const Entry* from, const Entry* end, Fn& fn) {
        for (const Entry* o = from; o != end; ++o) {
            if (o->lo > e.hi) break;
            // Non-short-circuit on purpose: one well-predicted branch instead of four random ones.
            const bool apart = (o->lo1 > e.hi1) | (e.lo1 > o->hi1) | (o->lo2 > e.hi2) | (e.lo2 > o->hi2);
            if (apart) continue;
            // Both reach this band; the pair belongs to the first band they share.
            if ((e.firstBand > o->firstBand ? e.firstBand : o->firstBand) != band) continue;
            if (e.index < o->index) {
                fn(e.index, o->index);
            } else {
                fn(o->index, e.index);
            }
        }
    }

    void assign(Entry& e, const Aabb& box) const;
    void cutIntoBands(std::span<const std::uint8_t> fixed);

    template <class Less>
    bool insertionSortWithin(Less less, std::size_t budget);

    std::vector<Entry> entries_;  // every box once, sorted by its lower bound on the sweep axis
    std::vector<Entry> lanes_;    // the boxes again by band, a box reaching several bands in each
    std::vector<Band> bands_;
    std::vector<std::uint32_t> laneFill_;
    int axis_ = 0;
    int bandAxis_ = 1;
};

}  // namespace engine::physics
