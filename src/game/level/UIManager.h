#pragma once
// The in-level display: a group faded in when play starts, the landing counter and the loss counter.
//
// The landing counter reads landings against the landings needed ("2/5"); the loss counter reads the
// airplanes lost in this wave against the losses the level allows ("1/2"; one more loses the level).
// A count that goes up pulses, and a loss flashes its counter red, so neither goes unseen; a count
// that goes down (a new level, a continue) is only shown.

#include <cstdint>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"

class Board;

class UIManager : public engine::Component {
public:
    static constexpr float kShowSeconds = 1.0f;
    static constexpr float kPulseScale = 1.35f;
    static constexpr float kPulseSeconds = 0.15f;  // each way
    static constexpr float kFlashSeconds = 0.9f;
    static constexpr engine::Color kLossColor{1.0f, 0.32f, 0.26f, 1.0f};

    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::UiText> planeText;
    engine::Ref<engine::UiText> lostText;

    void HideAll();
    void ShowAll();
    // "landings/needed", for example 2/5, and "lost/allowed" of the board's wave.
    void UpdateUI(const Board& board);
    // Before play: the loss counter shows 0.
    void UpdateUI(std::int32_t landings, std::int32_t needed);
    void UpdateUI(std::int32_t landings, std::int32_t needed, std::int32_t lost, std::int32_t allowed);

    // Fields: "canvasGroup", "planeText", "lostText".
    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;

private:
    void pulse(engine::UiText& text);
    void flash(engine::UiText& text);

    engine::TweenHandle fade_;
    std::int32_t shownLandings_ = -1;
    std::int32_t shownLost_ = -1;
    engine::Color lostColor_ = engine::Color::white();
};
