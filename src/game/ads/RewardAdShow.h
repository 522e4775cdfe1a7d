#pragma once
// The rewarded ad that buys a continue after a lost level.
//
// Cycle: LoadAd() makes a fresh network ad for AdUnits.AdUnitReward and requests it at the end of the
// frame; show() shows it when it has loaded and otherwise raises onErrorAd at once; a close raises
// onRewardClose and loads the next one. A failed load is not retried. Every step is an analytics event
// carrying "UnitID".
//
// A loaded ad that fails to show raises onErrorAd as well as its event, so a waiting window can close.
//
// Threading: frame-loop thread; events are raised there (see AdEnvironment.h). onReward may come before
// or after onRewardClose's counterpart in other networks; here it always comes before the close.

#include <memory>
#include <string>

#include "game/ads/AdEnvironment.h"
#include "game/core/Notification.h"

class RewardAdShow {
public:
    // The environment must outlive the controller.
    explicit RewardAdShow(const AdEnvironment& environment);
    RewardAdShow(const RewardAdShow&) = delete;
    RewardAdShow& operator=(const RewardAdShow&) = delete;

    // The ad of the current load; replaced by every LoadAd.
    std::shared_ptr<platform::FullScreenAd> rewardedAd;
    std::string adUnitId;
    Notification<> onReward;
    Notification<> onRewardClose;
    Notification<> onErrorAd;

    void LoadAd();
    void show();
    [[nodiscard]] platform::AdRequest AdRequestCreate() const;

private:
    void CreateLoadAd(const std::weak_ptr<platform::FullScreenAd>& which);
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const platform::AdError& error);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const platform::AdError& error);
    void HandleUserEarnedReward();
    void HandleRewardedAdClosed();

    const AdEnvironment& env_;
    AdLifetime lifetime_;
};
