#pragma once
// Keeps its object alive across scene loads; a second one, made while the first lives (the same scene
// loaded again), destroys its own object with everything on it.

#include "engine/core/Engine.h"

class SingletonGameObject : public engine::Component {
protected:
    void awake() override {
        if (SingletonGameObject* first = singleton.get(); first && first != this) {
            engine().destroy(&gameObject());
            return;
        }
        singleton = this;
        engine().dontDestroyOnLoad(gameObject());
    }

private:
    static inline engine::Ref<SingletonGameObject> singleton;
};
