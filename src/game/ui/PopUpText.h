#pragma once
// A window with one line of text that closes itself a second after it has appeared. Opened with
// ShowOnly and the message as its first parameter.

#include "engine/ui/UiGraphic.h"
#include "game/ui/BaseWindow.h"

class PopUpText : public BaseWindow {
public:
    static constexpr float kShownSeconds = 1.0f;

    engine::Ref<engine::UiText> text;

    void init(const WindowParams& prms) override;
    void OnAnimationInEnd() override;

    // Field: "text", the UiText that shows the message.
    void readFields(engine::FieldReader& reader) override;
};
