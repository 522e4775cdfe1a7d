#pragma once
// The native ad the exit window lays out itself (headline, call to action, image, AdChoices logo).
// Every load starts over: the ad held before is dropped, and whichever load answers last is kept.
//
// Threading: frame-loop thread; the loader's answers are handed over (see AdEnvironment.h), so the flag,
// the stored ad and OnLoadedNativeAd change and are raised on the frame loop.

#include <memory>
#include <string>

#include "game/ads/AdEnvironment.h"
#include "game/core/Notification.h"

class AdsNative {
public:
    using NativeAdPtr = std::shared_ptr<platform::NativeAd>;

    // The environment must outlive the controller.
    explicit AdsNative(const AdEnvironment& environment);
    AdsNative(const AdsNative&) = delete;
    AdsNative& operator=(const AdsNative&) = delete;

    std::string _adUnitId;
    std::shared_ptr<platform::NativeAdLoader> _adLoader;
    NativeAdPtr _nativeAd;
    bool _isNativeAdLoad = false;
    // Raised when a load ends: with the ad, or with none when it failed (or no ad could be asked for).
    Notification<NativeAdPtr> OnLoadedNativeAd;

    void LoadAd();
    // The loaded ad, or none after starting a load.
    NativeAdPtr ShowAd();
    [[nodiscard]] platform::AdRequest CreateAdRequest() const;

private:
    void CreateLoadAd(const std::weak_ptr<platform::NativeAdLoader>& which);
    void HandleNativeAdLoaded(const NativeAdPtr& ad);
    void HandleNativeAdFailedToLoad(const platform::AdError& error);

    const AdEnvironment& env_;
    AdLifetime lifetime_;
};
