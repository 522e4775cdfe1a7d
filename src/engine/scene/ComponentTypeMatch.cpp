#include "engine/scene/ComponentTypeMatch.h"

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
    TypeIds& t = typeIds();
    auto [it, added] = t.ids.try_emplace(std::type_index(type), static_cast<std::uint32_t>(t.ids.size() + 1));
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
