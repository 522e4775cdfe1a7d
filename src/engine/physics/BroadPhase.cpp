#include "engine/physics/BroadPhase.h"

#include <algorithm>

namespace engine::physics {

void SweepAndPrune::build(std::span<const Aabb> boxes, std::span<const std::uint8_t> fixed) {
    // Variance of the centres per axis picks the axis along which intervals overlap least.
    double sum[3] = {0, 0, 0};
    double sumSq[3] = {0, 0, 0};
    for (const Aabb& b : boxes) {
        const double c[3] = {0.5 * (double{b.min.x} + double{b.max.x}), 0.5 * (double{b.min.y} + double{b.max.y}),
                             0.5 * (double{b.min.z} + double{b.max.z})};
        for (int a = 0; a < 3; ++a) {
            sum[a] += c[a];
            sumSq[a] += c[a] * c[a];
        }
    }
    const int previousAxis = axis_;
    axis_ = 0;
    bandAxis_ = 1;
    if (!boxes.empty()) {
        double variance[3];
        const double n = static_cast<double>(boxes.size());
        for (int a = 0; a < 3; ++a) variance[a] = sumSq[a] / n - (sum[a] / n) * (sum[a] / n);
        double best = -1;
        for (int a = 0; a < 3; ++a) {
            if (variance[a] > best) {
                best = variance[a];
                axis_ = a;
            }
        }
        // The bands go across the axis of the two others along which the centres spread more.
        const int a1 = (axis_ + 1) % 3;
        const int a2 = (axis_ + 2) % 3;
        bandAxis_ = variance[a2] > variance[a1] ? a2 : a1;
    }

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
    if (!reuseOrder || !insertionSortWithin(less, 8 * entries_.size() + 64))
        std::sort(entries_.begin(), entries_.end(), less);
    cutIntoBands(fixed);
}

void SweepAndPrune::cutIntoBands(std::span<const std::uint8_t> fixed) {
    // Few boxes are swept in one band: cutting would cost more than it saves.
    constexpr std::size_t kBandedFrom = 128;
    // Bands a little wider than the average box, so that most boxes reach one or two of them.
    constexpr float kWidthPerExtent = 1.5f;
    constexpr std::uint32_t kMaxBands = 64;

    const std::size_t n = entries_.size();
    std::uint32_t count = 1;
    float origin = 0;
    float perWidth = 0;
    if (n >= kBandedFrom) {
        float low = entries_[0].lo1;
        float high = entries_[0].lo1;
        double extent = 0;
        for (const Entry& e : entries_) {
            const float c = 0.5f * e.lo1 + 0.5f * e.hi1;
            low = std::min(low, c);
            high = std::max(high, c);
            extent += double{e.hi1} - double{e.lo1};
        }
        const float span = high - low;
        const float width = std::max(kWidthPerExtent * static_cast<float>(extent / static_cast<double>(n)),
                                     span / static_cast<float>(kMaxBands));
        // Not for boxes all in one place, nor for infinite or undefined bounds.
        if (width > 0 && span / width >= 1 && span / width <= static_cast<float>(kMaxBands)) {
            count = std::min(kMaxBands, static_cast<std::uint32_t>(span / width) + 1);
            origin = low;
            perWidth = 1 / width;
        }
    }
    if (count == 1) {
        // One band: its moving boxes, then its fixed ones, each in the sweep order.
        std::uint32_t fixedCount = 0;
        for (Entry& e : entries_) {
            e.firstBand = 0;
            fixedCount += !fixed.empty() && fixed[e.index] != 0 ? 1 : 0;
        }
        bands_.resize(1);
        bands_[0] = {0, static_cast<std::uint32_t>(n) - fixedCount, fixedCount};
        lanes_.resize(n);
        std::size_t movingAt = 0;
        std::size_t fixedAt = n - fixedCount;
        for (const Entry& e : entries_) lanes_[!fixed.empty() && fixed[e.index] != 0 ? fixedAt++ : movingAt++] = e;
        return;
    }
    // Monotonic in v, so two intervals that overlap reach a common band.
    auto bandOf = [count, origin, perWidth](float v) -> std::uint32_t {
        const float t = (v - origin) * perWidth;
        if (!(t >= 0)) return 0;  // below the first band, or undefined
        if (t >= static_cast<float>(count - 1)) return count - 1;
        return static_cast<std::uint32_t>(t);
    };

    // Lane 2b holds band b's moving boxes, lane 2b + 1 its fixed ones.
    laneFill_.assign(2 * std::size_t{count} + 1, 0);
    std::size_t total = 0;
    for (Entry& e : entries_) {
        e.firstBand = bandOf(e.lo1);
        const std::uint32_t last = std::max(e.firstBand, bandOf(e.hi1));
        const std::uint32_t lane = !fixed.empty() && fixed[e.index] != 0 ? 1 : 0;
        for (std::uint32_t b = e.firstBand; b <= last; ++b) ++laneFill_[2 * b + lane + 1];
        total += last - e.firstBand + 1;
    }
    for (std::size_t i = 1; i < laneFill_.size(); ++i) laneFill_[i] += laneFill_[i - 1];
    bands_.resize(count);
    for (std::size_t b = 0; b < count; ++b) {
        bands_[b].begin = laneFill_[2 * b];
        bands_[b].moving = laneFill_[2 * b + 1] - laneFill_[2 * b];
        bands_[b].fixed = laneFill_[2 * b + 2] - laneFill_[2 * b + 1];
    }
    // Filled in the sweep order, so each lane comes out sorted too.
    lanes_.resize(total);
    for (const Entry& e : entries_) {
        const std::uint32_t last = std::max(e.firstBand, bandOf(e.hi1));
        const std::uint32_t lane = !fixed.empty() && fixed[e.index] != 0 ? 1 : 0;
        for (std::uint32_t b = e.firstBand; b <= last; ++b) lanes_[laneFill_[2 * b + lane]++] = e;
    }
}

void SweepAndPrune::assign(Entry& e, const Aabb& box) const {
    const int a1 = bandAxis_;
    const int a2 = 3 - axis_ - bandAxis_;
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
