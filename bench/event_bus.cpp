// One event sent to 8 listeners: our bus against Boost.Signals2 with 8 slots, locked (its default mutex)
// and unlocked (dummy_mutex), in one run.

#include <benchmark/benchmark.h>

#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/signal_type.hpp>
#include <memory>
#include <vector>

#include "game/core/EventDispatcher.h"
#include "game/core/GameEvents.h"

namespace {

// Shared by the bus and both signal variants, so they do equal work.
constexpr int kListeners = 8;

// The same handler serves the bus and the signals. Counting calls and exposing the event's address
// stop the compiler from emptying it.
struct Receiver : engine::Object {
    void onEvent(GameEvent& e) {
        ++calls;
        benchmark::DoNotOptimize(&e);
    }
    long calls = 0;
};

void BM_EventDispatcher_Send8(benchmark::State& state) {
    EventDispatcher bus;
    // Held by pointer: the vector may move its elements as it grows, but the receivers' addresses,
    // which the bus is given, stay put.
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (int i = 0; i < kListeners; ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        bus.addEventListener<&Receiver::onEvent>(GameEvents::HERO_DIE, receivers.back().get());
    }
    for (auto _ : state) bus.dispatchEventWith(GameEvents::HERO_DIE);
    benchmark::DoNotOptimize(receivers[0]->calls);
    // An item is one send, not one handler call: 1,000 iterations count as 1,000 items but make
    // 8,000 calls.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventDispatcher_Send8);

// One body for both signal types, so their figures differ only by the signal itself.
template <class Signal>
void sendToEightSlots(benchmark::State& state) {
    Signal signal;
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (int i = 0; i < kListeners; ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        Receiver* r = receivers.back().get();
        // Captures the pointer by value, since r goes out of scope at the end of each pass.
        signal.connect([r](GameEvent& e) { r->onEvent(e); });
    }
    // One event made before the loop: Boost is spared the pool round trip that each of our sends makes.
    GameEvent event(GameEvents::HERO_DIE);
    for (auto _ : state) signal(event);
    benchmark::DoNotOptimize(receivers[0]->calls);
    state.SetItemsProcessed(state.iterations());
}

void BM_BoostSignals2_Send8(benchmark::State& state) {
    sendToEightSlots<boost::signals2::signal<void(GameEvent&)>>(state);
}
BENCHMARK(BM_BoostSignals2_Send8);

using UnlockedSignal =
    boost::signals2::signal_type<void(GameEvent&),
                                 boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

void BM_BoostSignals2Unlocked_Send8(benchmark::State& state) {
    // dummy_mutex locks nothing, so this signal suits one thread only, as here. The gap to the
    // default signal shows what locking costs.
    sendToEightSlots<UnlockedSignal>(state);
}
BENCHMARK(BM_BoostSignals2Unlocked_Send8);

}  // namespace

BENCHMARK_MAIN();
