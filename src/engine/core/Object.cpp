#include "engine/core/Object.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

constinit Object::Registry Object::registry_{};

namespace {
// Grows a plain array to at least `needed` elements, keeping its contents; the old block is freed.
template <class T>
void grow(T*& data, std::uint32_t used, std::uint32_t& capacity, std::uint32_t needed) {
    if (needed <= capacity) return;
    std::uint32_t n = capacity ? capacity * 2 : 256;
    while (n < needed) n *= 2;
    T* fresh = static_cast<T*>(std::malloc(sizeof(T) * n));
    if (!fresh) throw std::bad_alloc();
    if (data) std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(data), sizeof(T) * used);
    std::free(data);
    data = fresh;
    capacity = n;
}

#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_OBJECT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KESTREL_OBJECT_POOL 0
#endif
#endif
#ifndef KESTREL_OBJECT_POOL
#define KESTREL_OBJECT_POOL 1
#endif

#if KESTREL_OBJECT_POOL
// Small blocks in steps of 16 bytes (what malloc gives, so that every object is aligned as it would be
// there), larger ones in steps of a cache line and on line boundaries, so that what a component's hooks
// read first (its flags and the fields it puts up front) takes as few lines as it can. The largest
// objects are rare and go to the heap.
constexpr std::size_t kSmallStep = 16;
constexpr std::size_t kLargestSmall = 128;
constexpr std::size_t kLineStep = 64;
constexpr std::size_t kLargestPooled = 2048;
constexpr std::size_t kSmallSizes = kLargestSmall / kSmallStep;
constexpr std::size_t kSizes = kSmallSizes + (kLargestPooled - kLargestSmall) / kLineStep;
constexpr std::size_t kBlocksPerChunk = 128;

struct FreeBlock {
    FreeBlock* next;
};

// The blocks of one size: those freed, and the rest of the chunk fresh ones are cut from.
struct SizeClass {
    FreeBlock* free;
    char* next;
    char* end;
};

// Plain data like the registry: usable before any constructor and never torn down. The chunks are kept
// for the life of the process. Each size has chunks of its own, so that the components of one kind
// made one after another (a crowd's bursts) lie one after another, for the frame's walk over them.
constinit SizeClass pool[kSizes]{};

std::size_t sizeClassOf(std::size_t size) {
    if (size <= kLargestSmall) return (size + kSmallStep - 1) / kSmallStep - 1;
    return kSmallSizes + (size - kLargestSmall + kLineStep - 1) / kLineStep - 1;
}

std::size_t blockBytes(std::size_t sizeClass) {
    if (sizeClass < kSmallSizes) return (sizeClass + 1) * kSmallStep;
    return kLargestSmall + (sizeClass - kSmallSizes + 1) * kLineStep;
}
}  // namespace

void* Object::operator new(std::size_t size) {
    if (size == 0 || size > kLargestPooled) return ::operator new(size);
    const std::size_t index = sizeClassOf(size);
    SizeClass& sizeClass = pool[index];
    if (FreeBlock* block = sizeClass.free) {
        sizeClass.free = block->next;
        return block;
    }
    const std::size_t bytes = blockBytes(index);
    if (sizeClass.next == sizeClass.end) {
        // A whole number of lines (128 blocks of a multiple of 16 bytes), as aligned_alloc wants.
        auto* chunk = static_cast<char*>(std::aligned_alloc(kLineStep, bytes * kBlocksPerChunk));
        if (!chunk) throw std::bad_alloc();
        sizeClass.next = chunk;
        sizeClass.end = chunk + bytes * kBlocksPerChunk;
    }
    void* block = sizeClass.next;
    sizeClass.next += bytes;
    return block;
}

void Object::operator delete(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size == 0 || size > kLargestPooled) {
        ::operator delete(block);  // unsized: not every compiler declares the sized one by default
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    SizeClass& sizeClass = pool[sizeClassOf(size)];
    freed->next = sizeClass.free;
    sizeClass.free = freed;
}
#else
}  // namespace

void* Object::operator new(std::size_t size) {
    return ::operator new(size);
}

void Object::operator delete(void* block, std::size_t /*size*/) noexcept {
    ::operator delete(block);
}
#endif

Object::Object() {
    Registry& r = registry_;
    if (r.size == 0) {
        grow(r.slots, r.size, r.capacity, 1);
        r.slots[0] = Slot{};
        r.size = 1;
    }
    std::uint32_t index;
    if (r.freeCount > 0) {
        index = r.freeList[--r.freeCount];
    } else {
        grow(r.slots, r.size, r.capacity, r.size + 1);
        // Room for every slot on the free list now, so that destructors never allocate.
        grow(r.freeList, r.freeCount, r.freeCapacity, r.capacity);
        index = r.size++;
        r.slots[index] = Slot{};
    }
    r.slots[index].object = this;
    id_ = ObjectId{index, r.slots[index].generation};
    ++r.live;
}

Object::~Object() {
    Registry& r = registry_;
    Slot& s = r.slots[id_.index];
    assert(s.object == this && "object registry slot was reused while its object was alive");
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;
    r.freeList[r.freeCount++] = id_.index;  // sized with the slots: never full here
    --r.live;
}

}  // namespace engine
