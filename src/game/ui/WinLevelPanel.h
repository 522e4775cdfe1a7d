#pragma once
// A second level-complete window ("WinLevel") that grows in instead of fading, plays no window sound,
// and shows the interstitial by itself two seconds after it was opened. No flow of the game opens it.
//
// Button handler: "onClickNextLevel".

#include "engine/tween/TweenService.h"
#include "game/ui/BaseWindow.h"

class AdManager;

class WinLevelPanel : public BaseWindow {
public:
    static constexpr float kStartScale = 0.5f;
    static constexpr float kGrowSeconds = 0.5f;
    static constexpr float kGrowOvershoot = 5.0f;
    static constexpr float kAutoNextSeconds = 2.0f;

    WinLevelPanel();

    AdManager* adManager = nullptr;

    void soundOpen() override {}
    void soundClose() override {}
    void OnAnimationIn() override;
    void init(const WindowParams& prms) override;
    void removeListener() override;
    void onClickNextLevel();
    void RequestInterstitial_onCloseAd();

protected:
    void awake() override;
};
