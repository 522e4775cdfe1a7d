#include "engine/scene/ComponentTypeMatch.h"

#include <cstddef>
#include <typeindex>
#include <unordered_map>

namespace engine {

namespace {
struct TypeIds {
    std::unordered_map<std::type_index, std::uint32_t> ids;
    std::uint32_t queries = 0;
};

TypeIds& typeIds() {
    static TypeIds t;
    return t;
}
}  // namespace

std::uint32_t ComponentTypeMatch::idOf(const std::type_info& type) {
    // Each new component asks once; the answers of the last types seen are kept by the address of their
    // type record, so most asks need no hash of the type's name. A type may have more than one record
    // (one per shared library): each finds the same id in the table.
    struct Seen {
        const std::type_info* type;
        std::uint32_t id;
    };
    constexpr std::size_t kSeen = 64;
    static Seen seen[kSeen] = {};
    Seen& slot = seen[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % kSeen];
    if (slot.type == &type) return slot.id;
    TypeIds& t = typeIds();
    auto [it, added] = t.ids.try_emplace(std::type_index(type), static_cast<std::uint32_t>(t.ids.size() + 1));
    slot = {&type, it->second};
    return it->second;
}

std::uint32_t ComponentTypeMatch::nextQueryIndex() {
    return ++typeIds().queries;
}

bool ComponentTypeMatch::learn(std::uint32_t typeId, const Component& c) {
    const bool yes = test_(c);
    if (typeId >= answers_.size()) answers_.resize(typeId + 1, 0);
    answers_[typeId] = yes ? 1 : -1;
    return yes;
}

}  // namespace engine
