// Proves that a steady-state send allocates nothing. The global allocation functions are replaced for
// the whole test binary, but they only count on a thread that has opened a CountingScope, so the other
// tests of the binary are unaffected.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/core/BoardEvent.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameEvents.h"

namespace {
// Per thread, so allocations made by other threads during a measurement are not counted and need
// no lock.
thread_local bool tCounting = false;
thread_local std::size_t tAllocations = 0;

void* countedAlloc(std::size_t size) {
    if (tCounting) ++tAllocations;
    // malloc(0) may return null, which would look like running out of memory, while operator new
    // must return a real pointer even for size zero.
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
    if (tCounting) ++tAllocations;
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc expects a size that is a multiple of the alignment, so it is rounded up: 20
    // bytes at alignment 16 give (20 + 15) / 16 * 16 = 32.
    std::size_t rounded = (size + a - 1) / a * a;
    // Size 0 rounds to 0, so one full alignment unit is requested instead.
    if (rounded == 0) rounded = a;
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}

// Counts the allocations of the current thread between construction and stop(). Scopes must not be
// nested: an inner one resets the shared count and switches counting off when it ends. Copying is
// disabled because the copy's destructor would end the measurement too.
class CountingScope {
public:
    CountingScope() {
        tAllocations = 0;
        tCounting = true;
    }
    ~CountingScope() { tCounting = false; }
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;
    // Ends counting before the result is used, so whatever the test's own checks allocate is not
    // included.
    std::size_t stop() {
        tCounting = false;
        return tAllocations;
    }
};
}  // namespace

// Replacements must be global functions, which is why these stand outside the unnamed namespace
// and only their helpers are inside it.
void* operator new(std::size_t size) {
    return countedAlloc(size);
}
void* operator new[](std::size_t size) {
    return countedAlloc(size);
}
// The compiler picks this form for types whose alignment exceeds what plain operator new
// guarantees.
void* operator new(std::size_t size, std::align_val_t align) {
    return countedAlignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return countedAlignedAlloc(size, align);
}
// The non-throwing forms too (std::stable_sort's buffer uses them): every form must pair with the free()
// below, or the sanitizers see memory from one allocator released by another.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The function is noexcept, so an exception leaving it would end the program; a failure has to
    // become a null pointer.
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return countedAlignedAlloc(size, align);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return countedAlignedAlloc(size, align);
    } catch (...) {
        return nullptr;
    }
}
// Called only when a constructor throws after a non-throwing new; ordinary delete expressions use
// the forms below.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
// free() accepts memory from both malloc and aligned_alloc, and ignores null, so one body serves
// every form of delete.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The size is a hint that free() does not need, but this form must be replaced as well, since the
// compiler may choose it over the unsized one.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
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

namespace {

struct Counter : engine::Object {
    void onEvent(GameEvent& e) {
        ++calls;
        // any_cast throws if the payload is not an int, so tests using this receiver may send only
        // an int or nothing.
        if (e.data().has_value()) sum += std::any_cast<int>(e.data());
    }
    // Takes no event, which covers the second kind of handler the dispatcher accepts.
    void onAnything() { ++calls; }
    int calls = 0;
    int sum = 0;
};

TEST(EventDispatcherAllocationTest, CountingScopeSeesAnAllocation) {
    // Guards the guard: without this a broken replacement would make every check below pass.
    CountingScope scope;
    auto p = std::make_unique<int>(1);
    EXPECT_EQ(scope.stop(), 1u);
}

TEST(EventDispatcherAllocationTest, SteadyStateSendAllocatesNothing) {
    EventDispatcher bus;
    // The receivers are held by pointer because the dispatcher is given their addresses, which
    // must not change when the vector grows.
    std::vector<std::unique_ptr<Counter>> receivers;
    for (int i = 0; i < 4; ++i) {
        receivers.push_back(std::make_unique<Counter>());
        bus.addEventListener<&Counter::onEvent>(GameEvents::HERO_DIE, receivers.back().get());
        bus.addEventListener<&Counter::onAnything>(BoardEvent::VALID_MOVE_COMPLETE_FIRST, receivers.back().get());
    }
    int lambdaCalls = 0;
    bus.addEventListener(GameEvents::HERO_DIE, EventDispatcher::EventDelegate::fromCallable(
                                                   &lambdaCalls, [&](GameEvent&) { ++lambdaCalls; }));
    // Warm-up: the first sends fill the pool and grow the type text to the longest type used.
    bus.dispatchEventWith(BoardEvent::VALID_MOVE_COMPLETE_FIRST);
    bus.dispatchEventWith(GameEvents::HERO_DIE, false, 1);

    // Declared outside the scope so the checks can run after it has closed.
    std::size_t allocations;
    {
        CountingScope scope;
        bus.dispatchEventWith(GameEvents::HERO_DIE);
        bus.dispatchEventWith(GameEvents::HERO_DIE, false, 2);  // a small payload lives inside std::any
        bus.dispatchEventWith(BoardEvent::VALID_MOVE_COMPLETE_FIRST, true);
        bus.dispatchEventWith(GameEvents::HERO_DIE, false, 3);
        allocations = scope.stop();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(receivers[0]->calls, 6);  // 2 warm-up + 4 counted
    EXPECT_EQ(receivers[3]->sum, 1 + 2 + 3);
    // The lambda listens to HERO_DIE alone: one warm-up send and three counted ones. The receivers
    // also hear the two other sends.
    EXPECT_EQ(lambdaCalls, 4);
}

TEST(EventDispatcherAllocationTest, UnheardNonBubblingSendAllocatesNothingAndTakesNoEvent) {
    EventDispatcher bus;
    Counter counter;
    // One listener for a different type, so the dispatcher is not empty and has to find out that
    // the types sent below have none.
    bus.addEventListener<&Counter::onEvent>(GameEvents::HERO_DIE, &counter);
    // Taken before the sends: an unheard event must leave the pool as it was. No warm-up is
    // needed, because nothing is meant to be drawn from it.
    const std::size_t poolBefore = GameEvent::poolSize();

    std::size_t allocations;
    {
        CountingScope scope;
        bus.dispatchEventWith(GameEvents::PLANE_CRASH);
        bus.dispatchEventWith(BoardEvent::VALID_MOVE_COMPLETE_FIRST);
        allocations = scope.stop();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(GameEvent::poolSize(), poolBefore);
    EXPECT_EQ(counter.calls, 0);
}

}  // namespace
