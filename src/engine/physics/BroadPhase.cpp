#include "engine/physics/BroadPhase.h"

#include <algorithm>

namespace engine::physics {

void SweepAndPrune::build(std::span<const Aabb> boxes) {
    // Variance of the centres per axis picks the axis along which intervals overlap least.
    double sum[3] = {0, 0, 0};
    double sumSq[3] = {0, 0, 0};
    for (const Aabb& b : boxes) {
        for (int a = 0; a < 3; ++a) {
            double c = 0.5 * (double{b.min[a]} + double{b.max[a]});
            sum[a] += c;
            sumSq[a] += c * c;
        }
    }
    const int previousAxis = axis_;
    axis_ = 0;
    if (!boxes.empty()) {
        double best = -1;
        const double n = static_cast<double>(boxes.size());
        for (int a = 0; a < 3; ++a) {
            double variance = sumSq[a] / n - (sum[a] / n) * (sum[a] / n);
            if (variance > best) {
                best = variance;
                axis_ = a;
            }
        }
    }

    // Keep the previous order as the starting point: objects move little between steps, so the
    // sort sees nearly sorted input. Rebuilding from scratch when the count changes is simpler
    // than patching the order.
    // Keep the previous order as the starting point: objects move little between steps, so the
    // sort sees nearly sorted input. A changed count or axis starts over from the input order.
    const bool reuseOrder = entries_.size() == boxes.size() && axis_ == previousAxis;
    if (reuseOrder) {
        for (Entry& e : entries_) assign(e, boxes[e.index]);
    } else {
        entries_.resize(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            entries_[i].index = static_cast<std::uint32_t>(i);
            assign(entries_[i], boxes[i]);
        }
    }
    auto less = [](const Entry& x, const Entry& y) { return x.lo < y.lo || (x.lo == y.lo && x.index < y.index); };
    if (reuseOrder && insertionSortWithin(less, 8 * entries_.size() + 64)) return;
    std::sort(entries_.begin(), entries_.end(), less);
}

void SweepAndPrune::assign(Entry& e, const Aabb& box) const {
    const int a1 = (axis_ + 1) % 3;
    const int a2 = (axis_ + 2) % 3;
    e.lo = box.min[axis_];
    e.hi = box.max[axis_];
    e.lo1 = box.min[a1];
    e.hi1 = box.max[a1];
    e.lo2 = box.min[a2];
    e.hi2 = box.max[a2];
}

template <class Less>
bool SweepAndPrune::insertionSortWithin(Less less, std::size_t budget) {
    // Linear on nearly sorted input, the steady state. Gives up when many objects jumped (a
    // rebuilt proxy list or teleports), where it would turn quadratic; the caller then sorts.
    std::size_t moves = 0;
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        if (!less(entries_[i], entries_[i - 1])) continue;
        Entry e = entries_[i];
        std::size_t k = i;
        while (k > 0 && less(e, entries_[k - 1])) {
            entries_[k] = entries_[k - 1];
            --k;
            if (++moves > budget) {
                entries_[k] = e;
                return false;
            }
        }
        entries_[k] = e;
    }
    return true;
}

void SweepAndPrune::findPairs(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const {
    out.clear();
    forEachOverlap([&out](std::uint32_t i, std::uint32_t j) { out.emplace_back(i, j); });
    std::sort(out.begin(), out.end());
}

}  // namespace engine::physics
