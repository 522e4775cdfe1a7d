/*
 * Runs the load and show cycle of the app-open ad. init() requests an ad,
 * RequestAndLoadAppOpenAd() leaves the network call to CreateLoadAd() at the end of the frame, and
 * OnAppOpenAdLoad() stores the result with its load time. A return to the foreground leads to
 * ShowAppOpenAd(); a close or a failed present then drops the ad and requests the next. showAsked_
 * and _isShowingAppOpenAd together block a second show from the request until the ad has gone.
 */
#include "game/ads/AdsAppOpen.h"

#include <algorithm>

#include "engine/io/Log.h"
#include "game/ads/AdUnits.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/FirebaseAnalyticsManager.h"

AdsAppOpen::AdsAppOpen(const AdEnvironment& environment) : APPOPEN_TIMEOUT(4), env_(environment) {}

platform::AdRequest AdsAppOpen::CreateAdRequest() const {
    return env_.request();
}

void AdsAppOpen::init() {
    if (initialised_) return;
    initialised_ = true;
    RequestAndLoadAppOpenAd();
    // The network may outlive this controller, so the listener is not removed; it holds our lifetime.
    env_.network->appState().subscribe(
        relayed(env_.queue(), lifetime_.watch(), [this](platform::AppState state) { OnAppStateChanged(state); }));
}

bool AdsAppOpen::IsAdAvailable() const {
    if (!_appOpenAd) return false;
    // The age is in fractional hours, so nothing is rounded: 3 h 54 min gives 3.9 and is within
    // the limit of 4, while 4 h 6 min gives 4.1 and is not.
    const std::chrono::duration<double, std::ratio<3600>> age = env_.utcNow() - _loadTime;
    return age.count() < APPOPEN_TIMEOUT;
}

void AdsAppOpen::RequestAndLoadAppOpenAd() {
    if (IsAdAvailable()) return;
    const AdUnits* units = env_.usableUnits();
    if (!units) {
        engine::log::warning("AdsAppOpen: no ad units or no ad network; no app-open ad is loaded");
        return;
    }
    _adUnitId = units->AdUnitAppOpen;
    // The unit is captured by value, so the request uses the one chosen here even if _adUnitId
    // changes before the end of the frame.
    env_.atEndOfFrame(lifetime_.watch(), [this, unit = _adUnitId] { CreateLoadAd(unit); });
}

void AdsAppOpen::CreateLoadAd(const std::string& unitId) {
    engine::log::debug("CreateLoadAd");
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::LoadAppOpenAd, unitParams(_adUnitId));
    auto ad = env_.network->createFullScreenAd(platform::AdFormat::AppOpen, unitId);
    auto& q = env_.queue();
    const auto alive = lifetime_.watch();
    // The callbacks hold the ad weakly: an ad owning callbacks that own the ad would keep itself
    // alive.
    const std::weak_ptr<platform::FullScreenAd> which = ad;
    platform::FullScreenAdCallbacks callbacks;
    callbacks.onLoaded = relayed(q, alive, [this, which] { OnAppOpenAdLoad(which, std::nullopt); });
    callbacks.onFailedToLoad =
        relayed(q, alive, [this, which](const platform::AdError& e) { OnAppOpenAdLoad(which, e); });
    ad->setCallbacks(std::move(callbacks));
    loading_.push_back(ad);
    ad->load(CreateAdRequest());
}

void AdsAppOpen::OnAppOpenAdLoad(const std::weak_ptr<platform::FullScreenAd>& which,
                                 std::optional<platform::AdError> error) {
    // Locked before the erase, because loading_ may hold the last owner; the local pointer keeps
    // the ad alive until it is stored below.
    std::shared_ptr<platform::FullScreenAd> ad = which.lock();
    std::erase(loading_, ad);
    if (error) {
        FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::FailedLoadAppOpenAd, unitErrorParams(_adUnitId, *error));
        engine::log::debug("App Open ad failed to load with error: " + error->message);
        OnErrorAppOpenAd.raise();
        return;
    }
    if (!ad) return;
    engine::log::debug("OpenLoadAd");
    _appOpenAd = ad;
    _loadTime = env_.utcNow();
    OnAppOpenAd.raise();
}

void AdsAppOpen::ShowAppOpenAd() {
    if (!IsAdAvailable() || _isShowingAppOpenAd || showAsked_) return;
    auto& q = env_.queue();
    const auto alive = lifetime_.watch();
    platform::FullScreenAdCallbacks callbacks;
    callbacks.onClosed = relayed(q, alive, [this] { HandleAdDidDismissFullScreenContent(); });
    callbacks.onFailedToShow =
        relayed(q, alive, [this](const platform::AdError& e) { HandleAdFailedToPresentFullScreenContent(e); });
    callbacks.onOpened = relayed(q, alive, [this] { HandleAdDidPresentFullScreenContent(); });
    callbacks.onImpression = relayed(q, alive, [this] { HandleAdDidRecordImpression(); });
    _appOpenAd->setCallbacks(std::move(callbacks));
    showAsked_ = true;
    _appOpenAd->show();
}

void AdsAppOpen::HandleAdDidPresentFullScreenContent() {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::ShowAppOpenAd, unitParams(_adUnitId));
    // The pending flag gives way to the showing flag here, so ShowAppOpenAd() stays blocked
    // without a gap.
    showAsked_ = false;
    _isShowingAppOpenAd = true;
}

void AdsAppOpen::HandleAdDidRecordImpression() {
    engine::log::debug("Recorded ad impression");
}

void AdsAppOpen::HandleAdDidDismissFullScreenContent() {
    engine::log::debug("Closed app open ad");
    // The ad must go before the request: a shown ad younger than the limit still counts as
    // available, and RequestAndLoadAppOpenAd() would return without loading.
    dropAd();
    _isShowingAppOpenAd = false;
    RequestAndLoadAppOpenAd();
    OnCloseAppOpenAd.raise();
}

void AdsAppOpen::HandleAdFailedToPresentFullScreenContent(const platform::AdError& error) {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::FailedPresentAppOpenAd, unitErrorParams(_adUnitId, error));
    engine::log::debug("Failed to present the ad (reason: " + error.message + ")");
    _isShowingAppOpenAd = false;
    dropAd();
    RequestAndLoadAppOpenAd();
    OnFailedPresentAppOpenAd.raise();
}

void AdsAppOpen::dropAd() {
    // Needed after a failed present, where no present callback has cleared the flag; left set, it
    // would block later shows.
    showAsked_ = false;
    if (_appOpenAd) _appOpenAd->destroy();
    _appOpenAd.reset();
}

void AdsAppOpen::OnAppStateChanged(platform::AppState state) {
    if (state == platform::AppState::Foreground) ShowAppOpenAd();
}
