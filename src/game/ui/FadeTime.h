#pragma once
// Fades a text out some time after its object has started: 10 seconds later, over 2 seconds.

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/ui/UiGraphic.h"

class FadeTime : public engine::Component {
public:
    static constexpr float kDelay = 10.0f;
    static constexpr float kDuration = 2.0f;

    engine::Ref<engine::UiText> tmpText;

    // Field: "tmpText".
    void readFields(engine::FieldReader& reader) override;

protected:
    void start() override;
};
