// One update of n float tweens against a plain loop working out the same easing over an array of n
// values, in one run: what the service's bookkeeping costs on top of the sums. And what creating a tween
// costs the heap, counted by the replaced global operator new below.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/tween/Ease.h"
#include "engine/tween/TweenService.h"

namespace {

bool gCounting = false;
std::size_t gAllocations = 0;
std::size_t gBytes = 0;

void* countedAlloc(std::size_t size) {
    if (gCounting) {
        ++gAllocations;
        gBytes += size;
    }
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

// The over-aligned forms (records kept one to a cache line) count alike.
void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
    if (gCounting) {
        ++gAllocations;
        gBytes += size;
    }
    const auto alignment = static_cast<std::size_t>(align);
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    if (void* p = std::aligned_alloc(alignment, rounded)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t align) {
    return countedAlignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return countedAlignedAlloc(size, align);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

void* operator new(std::size_t size) {
    return countedAlloc(size);
}
void* operator new[](std::size_t size) {
    return countedAlloc(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr float kDt = 1.0f / 60.0f;
// Long enough that no tween ends while the benchmark runs: every update moves every value.
constexpr float kDuration = 1.0e6f;

float endOf(std::size_t i) {
    return 1.0f + static_cast<float>(i % 7);
}

// n float tweens from 0 to endOf(i), default easing, each setting one float.
void BM_TweenUpdate(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    engine::TweenService tweens;
    std::vector<float> values(n);
    for (std::size_t i = 0; i < n; ++i) tweens.fromTo([p = &values[i]](float v) { *p = v; }, 0.0f, endOf(i), kDuration);
    tweens.update(kDt, kDt);
    for (auto _ : state) {
        tweens.update(kDt, kDt);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Arg(10000)->Arg(65536)->Unit(benchmark::kMicrosecond);

// The same easing on plain arrays: each value's clock advances, its progress is eased and mixed
// between the two ends.
void BM_PlainArrayEasing(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<double> position(n, static_cast<double>(kDt));
    std::vector<float> start(n, 0.0f), end(n), values(n);
    for (std::size_t i = 0; i < n; ++i) end[i] = endOf(i);
    const double duration = kDuration;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            position[i] += static_cast<double>(kDt);
            const double t = std::min(position[i] / duration, 1.0);
            const float e = engine::evaluateEase(engine::kDefaultEase, static_cast<float>(t));
            values[i] = start[i] * (1.0f - e) + end[i] * e;
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_PlainArrayEasing)->Arg(1000)->Arg(10000)->Arg(65536)->Unit(benchmark::kMicrosecond);

// Heap traffic of creating float tweens: on a fresh service, and on one whose pool has grown (the batch
// before was killed and cleared away by an update).
void BM_TweenCreate(benchmark::State& state) {
    constexpr std::size_t kBatch = 1000;
    std::vector<float> values(kBatch);
    auto make = [&values](engine::TweenService& tweens) {
        for (std::size_t i = 0; i < kBatch; ++i)
            tweens.fromTo([p = &values[i]](float v) { *p = v; }, 0.0f, 1.0f, kDuration);
    };
    double freshAllocations = 0, freshBytes = 0;
    {
        engine::TweenService fresh;
        gAllocations = gBytes = 0;
        gCounting = true;
        make(fresh);
        gCounting = false;
        freshAllocations = static_cast<double>(gAllocations) / kBatch;
        freshBytes = static_cast<double>(gBytes) / kBatch;
    }
    engine::TweenService tweens;
    make(tweens);
    tweens.killAll();
    tweens.update(0.0f, 0.0f);
    std::size_t allocations = 0, bytes = 0, created = 0;
    for (auto _ : state) {
        gAllocations = gBytes = 0;
        gCounting = true;
        make(tweens);
        gCounting = false;
        allocations += gAllocations;
        bytes += gBytes;
        created += kBatch;
        tweens.killAll();
        tweens.update(0.0f, 0.0f);
    }
    state.counters["allocs_per_tween"] = static_cast<double>(allocations) / static_cast<double>(created);
    state.counters["bytes_per_tween"] = static_cast<double>(bytes) / static_cast<double>(created);
    state.counters["fresh_allocs_per_tween"] = freshAllocations;
    state.counters["fresh_bytes_per_tween"] = freshBytes;
}
BENCHMARK(BM_TweenCreate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
