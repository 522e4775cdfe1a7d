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
}  // namespace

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
