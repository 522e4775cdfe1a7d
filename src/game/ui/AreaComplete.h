#pragma once
// The level-complete window ("AreaComplete"): the title's letters pop in one after another and the
// particles play; the next button shows an interstitial (with the waiting window on top) and, whether
// or not one could be shown, moves on to the next level with "NextStage".
//
// Template fields: "letters" (objects, in order), "particles" (ParticleEffect objects), "levelNumber"
// (UiText). Button handler: "onClickNextLevel".

#include <vector>

#include "engine/render/ParticleEffect.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiGraphic.h"
#include "game/ui/BaseWindow.h"

class AdManager;
class PopUpManager;

class AreaComplete : public BaseWindow {
public:
    static constexpr float kLetterDelay = 0.1f;
    static constexpr float kLetterSeconds = 0.2f;
    static constexpr float kLetterOvershoot = 5.0f;
    static constexpr float kOvershootStep = 0.1f;

    AreaComplete();

    std::vector<engine::Ref<engine::GameObject>> letters;
    std::vector<engine::Ref<engine::ParticleEffect>> particles;
    AdManager* adManager = nullptr;
    engine::Ref<engine::UiText> levelNumber;
    engine::Ref<BaseWindow> loader;
    engine::Ref<PopUpManager> popUpManager;

    void init(const WindowParams& prms) override;
    void OnAnimationInEnd() override;
    void showLetter(engine::GameObject& letter, int i);
    void onClickNextLevel();
    void RequestInterstitial_onCloseAd();
    void RequestInterstitial_onErrorAd();
    void removeListenerAd();

    void readFields(engine::FieldReader& reader) override;

private:
    void continueAfterAd();
    engine::Routine RewardHealthAndTimeToContinue();
};
