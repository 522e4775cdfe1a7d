#pragma once
// The one banner at the bottom of the screen, full width, from the start of the level scene on. The
// network refreshes it by itself; every refresh that fills counts as a banner shown.
//
// Threading: frame-loop thread; network callbacks are handed over (see AdEnvironment.h).

#include <memory>
#include <string>

#include "game/ads/AdEnvironment.h"

class BannerAdMob {
public:
    // The environment must outlive the controller.
    explicit BannerAdMob(const AdEnvironment& environment);
    BannerAdMob(const BannerAdMob&) = delete;
    BannerAdMob& operator=(const BannerAdMob&) = delete;

    std::string adUnitId;
    std::shared_ptr<platform::BannerView> bannerView;

    // Requests the banner unless one exists.
    void loadBanner();
    // Destroys the banner, so that the next request makes a new one.
    void Remove();
    [[nodiscard]] platform::AdRequest AdRequestCreate() const;

private:
    void RequestBanner();
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const platform::AdError& error);
    void HandleOnAdOpened();
    void HandleOnAdClosed();

    const AdEnvironment& env_;
    AdLifetime lifetime_;
};
