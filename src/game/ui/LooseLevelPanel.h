#pragma once
// The level-lost window ("LooseLevel"): a pulsing continue button that plays a rewarded ad (with the
// waiting window on top) and, once the reward is earned, goes on with the same level ("Continue"); or a
// no-thanks button that starts the level again ("ONNOTHANKS"). An ad closed early or one that could not
// be shown leaves the window open, so the player can try again or decline.
//
// The rewarded controller's reports are taken up through the main-thread queue before they touch a
// window, whatever thread they came from.
//
// Template field: "buttonContinue". Button handlers: "onClickContinue", "onClickNoThanks".

#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenService.h"
#include "game/ui/BaseWindow.h"

class AdManager;
class PopUpManager;

class LooseLevelPanel : public BaseWindow {
public:
    static constexpr float kPulseScale = 1.1f;
    static constexpr float kPulseSeconds = 0.8f;
    static constexpr const char* kAdErrorMessage = "AD ERROR SHOW";

    LooseLevelPanel();

    engine::Ref<engine::GameObject> buttonContinue;
    engine::TweenHandle tweenButton;
    AdManager* adManager = nullptr;
    engine::Ref<PopUpManager> popUpManager;
    engine::Ref<BaseWindow> loader;

    void init(const WindowParams& prms) override;
    void removeListener() override;
    void onClickContinue();
    void onClickNoThanks();
    void RewardAdShow_onReward();
    void Reward_onRewardClose();
    void Reward_onErrorAd();
    void removeListenerAd();

    void readFields(engine::FieldReader& reader) override;

private:
    engine::Routine RewardHealthAndTimeToContinue();
    void closeLoader();
    // Runs `work` on this window from the main-thread queue, if the window still exists then.
    void onFrameLoop(void (LooseLevelPanel::*work)());
    void showAdError();
};
