#pragma once
// The in-level display: a group faded in when play starts, and the landing counter.

#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"

class Board;

class UIManager : public engine::Component {
public:
    static constexpr float kShowSeconds = 1.0f;

    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::UiText> planeText;

    void HideAll();
    void ShowAll();
    // "landings/needed", for example 2/5.
    void UpdateUI(const Board& board);
    void UpdateUI(std::int32_t landings, std::int32_t needed);

    // Fields: "canvasGroup", "planeText".
    void readFields(engine::FieldReader& reader) override;

private:
    engine::TweenHandle fade_;
};
