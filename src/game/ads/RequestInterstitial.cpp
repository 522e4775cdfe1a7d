/*
 * Loads and shows the interstitial and reports its progress as analytics events and notifications.
 * LoadAd() stores a new ad and CreateLoadAd() requests it at the end of the frame; show() works on
 * the stored ad. A close leads back to LoadAd(), while a failed load or a failed show starts no
 * new load here.
 */
#include "game/ads/RequestInterstitial.h"

#include "engine/io/Log.h"
#include "game/ads/AdUnits.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/AnalyticsParametr.h"
#include "game/analytics/FirebaseAnalyticsManager.h"

RequestInterstitial::RequestInterstitial(const AdEnvironment& environment) : env_(environment) {}

platform::AdRequest RequestInterstitial::AdRequestCreate() const {
    return env_.request();
}

void RequestInterstitial::LoadAd() {
    const AdUnits* units = env_.usableUnits();
    if (!units) {
        engine::log::warning("RequestInterstitial: no ad units or no ad network; no interstitial is loaded");
        // Drops the ad from an earlier load, so show() reports onErrorAd instead of showing it.
        interstitial.reset();
        return;
    }
    adUnitId = units->AdUnitInter;
    auto ad = env_.network->createFullScreenAd(platform::AdFormat::Interstitial, adUnitId);
    auto& q = env_.queue();
    const auto alive = lifetime_.watch();
    // The callbacks are matched by position. The empty fifth place is the reward callback, which
    // RewardAdShow fills; removing it would shift the close handler into the wrong place.
    ad->setCallbacks({
        relayed(q, alive, [this] { HandleOnAdLoaded(); }),
        relayed(q, alive, [this](const platform::AdError& e) { HandleOnAdFailedToLoad(e); }),
        relayed(q, alive, [this] { HandleOnAdOpening(); }),
        relayed(q, alive, [this](const platform::AdError& e) { Interstitial_OnAdFailedToShow(e); }),
        {},
        relayed(q, alive, [this] { HandleOnAdClosed(); }),
        {},
        {},
    });
    interstitial = ad;
    env_.atEndOfFrame(alive, [this, which = std::weak_ptr<platform::FullScreenAd>(ad)] { CreateLoadAd(which); });
}

void RequestInterstitial::CreateLoadAd(const std::weak_ptr<platform::FullScreenAd>& which) {
    auto ad = which.lock();
    // Two LoadAd() calls in one frame queue two runs of this method. The first finds its ad gone
    // or no longer the stored one and stops, so one load event and one request go out.
    if (!ad || ad != interstitial) return;
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::LoadInterstitialAd, unitParams(adUnitId));
    ad->load(AdRequestCreate());
}

void RequestInterstitial::show() {
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
        return;
    }
    onErrorAd.raise();
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::IsloadedFalseInterstitialAd, unitParams(adUnitId));
    engine::log::debug("RequestInterstitial isloaded false");
}

void RequestInterstitial::HandleOnAdLoaded() {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::SuccessLoadInterstitialAd, unitParams(adUnitId));
}

void RequestInterstitial::HandleOnAdFailedToLoad(const platform::AdError& error) {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::FailedLoadInterstitialAd, unitErrorParams(adUnitId, error));
}

void RequestInterstitial::HandleOnAdOpening() {
    // Counted when the ad opens and not in show(), so an ad that fails to show is not counted.
    env_.count(AnalyticsParametr::TotalInterstitialAdsShown);
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::SuccessShowInterstitialAd, unitParams(adUnitId));
}

void RequestInterstitial::HandleOnAdClosed() {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::ClosedInterstitialAd, unitParams(adUnitId));
    // Raised before LoadAd(), so listeners run while interstitial is still the closed ad. If a
    // listener calls LoadAd() itself, the call below replaces that ad before it is requested.
    onCloseAd.raise();
    LoadAd();
}

void RequestInterstitial::Interstitial_OnAdFailedToShow(const platform::AdError& error) {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::FailedShowInterstitialAd, unitErrorParams(adUnitId, error));
    // The same notification as for a missing ad in show(), so a waiting listener needs one way out
    // for both cases.
    onErrorAd.raise();
}
