#pragma once
// One component of type T reachable from anywhere: the live one in the loaded scenes, or a new object
// named after the type. Frame-loop thread only; it takes no lock and does not keep the object across
// scene loads (SingletonGameObject does that).

#include <string>

#include "engine/core/Engine.h"

template <class T>
class Singleton : public engine::Component {
public:
    [[nodiscard]] static T& Instance() {
        if (T* live = instance.get()) return *live;
        engine::Engine& e = engine::Engine::current();
        T* found = e.template findObjectOfType<T>();
        if (!found) found = &e.createObject(T::kObjectName).template addComponent<T>();
        instance = found;
        return *found;
    }
    // The instance if one is alive, without creating one.
    [[nodiscard]] static T* InstanceIfAlive() {
        if (T* live = instance.get()) return live;
        engine::Engine* e = engine::Engine::currentOrNull();
        if (!e) return nullptr;
        instance = e->template findObjectOfType<T>();
        return instance.get();
    }

private:
    static inline engine::Ref<T> instance;
};
