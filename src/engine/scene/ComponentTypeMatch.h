#pragma once
// Answers "is this component a T?" with an integer comparison instead of a dynamic cast.
//
// Every component class gets a small dense id the first time a component of it is attached (its exact,
// most derived type). For each type T that code asks about (getComponent<T>, findObjectsOfType<T>, ...)
// there is one ComponentTypeMatch, which remembers per exact type id whether such a component is a T.
// The first question for a pair of types is settled by a dynamic cast; derivation never changes, so
// every later one is a table read. Base-class questions therefore stay exact: a BoxCollider is a Collider.
//
// Frame-loop thread only, like the scene itself.

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

class ComponentTypeMatch {
public:
    using Test = bool (*)(const Component&);

    // The dense id (1, 2, ...) of an exact component type; the same type always gets the same id.
    [[nodiscard]] static std::uint32_t idOf(const std::type_info& type);

    explicit constexpr ComponentTypeMatch(Test test) : test_(test) {}
    ComponentTypeMatch(const ComponentTypeMatch&) = delete;
    ComponentTypeMatch& operator=(const ComponentTypeMatch&) = delete;

    // Whether a component of exact type `typeId` is of the asked type; `c` is such a component.
    [[nodiscard]] bool matches(std::uint32_t typeId, const Component& c) {
        if (typeId < answers_.size()) {
            const std::int8_t a = answers_[typeId];
            if (a != 0) return a > 0;
        }
        return learn(typeId, c);
    }

    // A process-wide number of this asked type (0, 1, ...), given on first use; engines keep their
    // per-type component lists under it.
    [[nodiscard]] std::uint32_t queryIndex() {
        if (queryIndex_ == 0) queryIndex_ = nextQueryIndex();
        return queryIndex_ - 1;
    }

private:
    bool learn(std::uint32_t typeId, const Component& c);
    static std::uint32_t nextQueryIndex();

    Test test_;
    std::vector<std::int8_t> answers_;  // by exact type id: 0 not known yet, 1 is one, -1 is not
    std::uint32_t queryIndex_ = 0;      // 0 until asked for; then the index plus one
};

// The one match of asked type T. Constant-initialised: no guard, no start-up order to worry about.
template <class T>
inline ComponentTypeMatch componentTypeMatch{[](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }};

}  // namespace engine
