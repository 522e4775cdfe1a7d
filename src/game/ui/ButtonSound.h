#pragma once
// What every button of the game does on touch: a click sound, then a short squash-and-stretch of the
// button, and only near the end of it the button's click, so the player sees the press before the
// action. A touch while the animation runs plays the sound again but starts nothing else.
//
// The click list is scene data: "m_OnClickTargets" names objects ("#Window") and "m_OnClickHandlers" the
// handler to call on each (a handler offered by a component of that object through IClickTarget, such as
// a window's "onClickNo"). Code may add to m_OnClick directly.

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/ui/UiButton.h"

class ButtonSound : public engine::Component {
public:
    // The press animation: scale offsets added to the button's scale, and how long each step takes.
    struct Step {
        float dx;
        float dy;
        float seconds;
    };
    static constexpr Step kSteps[] = {
        {0.14028f, -0.07728f, 0.06f},  {0.08652f, -0.03864f, 0.039f}, {-0.10752f, 0.1092f, 0.06f},
        {-0.13944f, 0.16884f, 0.039f}, {0.00672f, -0.0084f, 0.06f},   {0.06048f, -0.08232f, 0.039f},
        {0.0f, 0.0f, 0.06f},
    };
    // The click fires when this step has ended (0-based).
    static constexpr int kClickStep = 5;

    // True while a press animation runs, despite its name.
    bool _isAnimationComplete = false;
    std::string soundName;
    engine::UiCallbackList m_OnClick;

    ButtonSound();

    void onSound();
    void onJellyButton();
    void onPress();

    void readFields(engine::FieldReader& reader) override;

protected:
    void start() override;
    void onDestroy() override;

private:
    void bindSceneHandlers();

    std::vector<engine::Ref<engine::GameObject>> clickTargets_;
    std::vector<std::string> clickHandlers_;
};
