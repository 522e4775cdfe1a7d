#pragma once
// The interstitial shown between levels. The same cycle as RewardAdShow (see there), with its own unit
// (AdUnits.AdUnitInter), event names and counter, no reward, and onCloseAd on close. show() without a
// loaded ad raises onErrorAd before it logs, so the level-complete window moves on at once.
//
// Threading: frame-loop thread; events are raised there (see AdEnvironment.h).

#include <memory>
#include <string>

#include "game/ads/AdEnvironment.h"
#include "game/core/Notification.h"

class RequestInterstitial {
public:
    // The environment must outlive the controller.
    explicit RequestInterstitial(const AdEnvironment& environment);
    RequestInterstitial(const RequestInterstitial&) = delete;
    RequestInterstitial& operator=(const RequestInterstitial&) = delete;

    std::shared_ptr<platform::FullScreenAd> interstitial;
    Notification<> onCloseAd;
    Notification<> onErrorAd;
    std::string adUnitId;

    void LoadAd();
    void show();
    [[nodiscard]] platform::AdRequest AdRequestCreate() const;

private:
    void CreateLoadAd(const std::weak_ptr<platform::FullScreenAd>& which);
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const platform::AdError& error);
    void HandleOnAdOpening();
    void HandleOnAdClosed();
    void Interstitial_OnAdFailedToShow(const platform::AdError& error);

    const AdEnvironment& env_;
    AdLifetime lifetime_;
};
