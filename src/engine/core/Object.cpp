#include "engine/core/Object.h"

#include <cassert>
#include <vector>

namespace engine {

namespace {
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays unused so a zeroed id never resolves
    std::vector<std::uint32_t> freeList;
    std::size_t live = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

Object::Object() {
    Registry& r = registry();
    std::uint32_t index;
    if (!r.freeList.empty()) {
        index = r.freeList.back();
        r.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(r.slots.size());
        r.slots.push_back(Slot{});
    }
    r.slots[index].object = this;
    id_ = ObjectId{index, r.slots[index].generation};
    ++r.live;
}

Object::~Object() {
    Registry& r = registry();
    Slot& s = r.slots[id_.index];
    assert(s.object == this && "object registry slot was reused while its object was alive");
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;
    r.freeList.push_back(id_.index);
    --r.live;
}

Object* Object::lookup(ObjectId id) {
    if (!id.valid()) return nullptr;
    Registry& r = registry();
    if (id.index >= r.slots.size()) return nullptr;
    const Slot& s = r.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

std::size_t Object::liveCount() {
    return registry().live;
}

}  // namespace engine
