#pragma once
// Keeps a screen object hidden from creation and, on request, unfolds it vertically.

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class ScreenMotion : public engine::Component {
public:
    static constexpr float kDelaySeconds = 0.5f;
    static constexpr float kUnfoldSeconds = 0.2f;

    engine::Ref<engine::GameObject> screen;

    void init();

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
};
