#pragma once
// The level-start window ("StartLevel"): shows the level number and a pulsing play button. Playing
// closes it, and its close starts the level (the level flow controller listens to onHide). When the
// level has no definition the button does nothing and the window stays.
//
// Template fields: "ButtonPlay" (the button object), "textStage" (UiText). Button handler: "onClickPlay".

#include "engine/scene/GameObject.h"
#include "engine/ui/UiGraphic.h"
#include "game/ui/BaseWindow.h"

class StartLevelPanel : public BaseWindow {
public:
    static constexpr float kPulseGrowth = 0.1f;
    static constexpr float kPulseSeconds = 0.8f;

    StartLevelPanel();

    engine::Ref<engine::GameObject> ButtonPlay;
    engine::Ref<engine::UiText> textStage;

    void init(const WindowParams& prms) override;
    void onClickPlay();

    void readFields(engine::FieldReader& reader) override;
};
