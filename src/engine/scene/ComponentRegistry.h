#pragma once
// Maps component type names, as written in scene and stored-object files, to factories.
// A new component type is one class plus one `registry.add<MyComponent>("MyComponent")` line.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/scene/Component.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    void add(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        names_[std::type_index(typeid(T))] = name;
        factories_[std::move(name)] = [] { return std::make_unique<T>(); };
    }

    [[nodiscard]] bool has(std::string_view name) const { return factories_.find(name) != factories_.end(); }
    // A new component of the named type, or nullptr when the name is unknown.
    [[nodiscard]] std::unique_ptr<Component> create(std::string_view name) const {
        auto it = factories_.find(name);
        return it == factories_.end() ? nullptr : it->second();
    }
    [[nodiscard]] std::string_view nameOf(const Component& c) const {
        auto it = names_.find(std::type_index(typeid(c)));
        return it == names_.end() ? std::string_view{} : std::string_view{it->second};
    }

private:
    std::map<std::string, Factory, std::less<>> factories_;
    std::unordered_map<std::type_index, std::string> names_;
};

}  // namespace engine
