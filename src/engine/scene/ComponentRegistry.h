#pragma once
// Maps component type names, as written in scene and stored-object files, to factories.
// A new component type is one class plus one `registry.add<MyComponent>("MyComponent")` line.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/scene/Component.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    // Binding a name again to the same type changes nothing; binding it to a different type is a
    // programming error and throws std::logic_error naming both, so it is found at start-up.
    template <class T>
    void add(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        const std::type_index type(typeid(T));
        if (auto it = types_.find(name); it != types_.end()) {
            if (it->second == type) return;
            throw std::logic_error("component name '" + name + "' is already bound to " + it->second.name() +
                                   "; it cannot also name " + type.name());
        }
        names_[type] = name;
        types_.emplace(name, type);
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
    std::map<std::string, std::type_index, std::less<>> types_;
    std::unordered_map<std::type_index, std::string> names_;
};

}  // namespace engine
