#pragma once
// The app-open ad: shown at a returning player's start and whenever the game comes back to the
// foreground. One ad is kept loaded and used only within APPOPEN_TIMEOUT hours of its load.
//
// A failed load is not retried: only a close or a failed present requests the next ad.
//
// Threading: frame-loop thread; network callbacks and foreground changes are handed over through the
// main-thread queue (see AdEnvironment.h), so the notifications are raised on the frame loop.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ads/AdEnvironment.h"
#include "game/core/Notification.h"
#include "platform/ads/AppStateNotifier.h"

class AdsAppOpen {
public:
    // The environment must outlive the controller.
    explicit AdsAppOpen(const AdEnvironment& environment);
    AdsAppOpen(const AdsAppOpen&) = delete;
    AdsAppOpen& operator=(const AdsAppOpen&) = delete;

    const std::int32_t APPOPEN_TIMEOUT;
    std::shared_ptr<platform::FullScreenAd> _appOpenAd;
    std::chrono::system_clock::time_point _loadTime;
    std::string _adUnitId;
    bool _isShowingAppOpenAd = false;
    Notification<> OnAppOpenAd;
    Notification<> OnCloseAppOpenAd;
    Notification<> OnErrorAppOpenAd;
    // The ad that ShowAppOpenAd() asked for could not be presented, so no OnCloseAppOpenAd will come.
    Notification<> OnFailedPresentAppOpenAd;

    // Requests the first ad and starts watching foreground changes. Once.
    void init();
    // Held and younger than APPOPEN_TIMEOUT hours: an ad exactly that old is stale.
    [[nodiscard]] bool IsAdAvailable() const;
    void RequestAndLoadAppOpenAd();
    [[nodiscard]] platform::AdRequest CreateAdRequest() const;
    void ShowAppOpenAd();

private:
    void CreateLoadAd(const std::string& unitId);
    void OnAppOpenAdLoad(const std::weak_ptr<platform::FullScreenAd>& ad, std::optional<platform::AdError> error);
    void HandleAdDidDismissFullScreenContent();
    void HandleAdFailedToPresentFullScreenContent(const platform::AdError& error);
    void HandleAdDidPresentFullScreenContent();
    void HandleAdDidRecordImpression();
    void OnAppStateChanged(platform::AppState state);
    void dropAd();

    const AdEnvironment& env_;
    // Ads whose load has not answered yet; the network drops an ad nobody holds.
    std::vector<std::shared_ptr<platform::FullScreenAd>> loading_;
    // show() was asked and neither the present nor its failure has come yet; a second foreground change
    // in that gap must not show the same ad again.
    bool showAsked_ = false;
    bool initialised_ = false;
    AdLifetime lifetime_;
};
