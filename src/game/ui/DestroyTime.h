#pragma once
// Removes its object one second after the object has started.

#include "engine/scene/Component.h"

class DestroyTime : public engine::Component {
public:
    static constexpr float kDelay = 1.0f;

protected:
    void start() override;
};
