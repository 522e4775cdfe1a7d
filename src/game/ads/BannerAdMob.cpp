/*
 * Creates the banner view, requests it in the same call and turns its callbacks into analytics
 * events. bannerView doubles as the guard: while it is set, RequestBanner() returns at once, and
 * Remove() clears it. adUnitId keeps the unit of the last request for the events that follow.
 */
#include "game/ads/BannerAdMob.h"

#include "engine/io/Log.h"
#include "game/ads/AdUnits.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/AnalyticsParametr.h"
#include "game/analytics/FirebaseAnalyticsManager.h"

BannerAdMob::BannerAdMob(const AdEnvironment& environment) : env_(environment) {}

platform::AdRequest BannerAdMob::AdRequestCreate() const {
    return env_.request();
}

void BannerAdMob::loadBanner() {
    RequestBanner();
}

void BannerAdMob::RequestBanner() {
    // A failed load leaves the view in place, so calling loadBanner() again does nothing until
    // Remove() has run.
    if (bannerView) return;
    const AdUnits* units = env_.usableUnits();
    if (!units) {
        engine::log::warning("BannerAdMob: no ad units or no ad network; no banner is shown");
        return;
    }
    adUnitId = units->AdUnitBanner;
    bannerView =
        env_.network->createBanner(adUnitId, platform::BannerPosition::Bottom, platform::BannerSize::FullWidthAdaptive);
    auto& q = env_.queue();
    const auto alive = lifetime_.watch();
    // The callbacks are matched by position: loaded, failed to load, opened, closed, then two left
    // empty. They are set before load() so that its answer finds them in place.
    bannerView->setCallbacks({
        relayed(q, alive, [this] { HandleOnAdLoaded(); }),
        relayed(q, alive, [this](const platform::AdError& e) { HandleOnAdFailedToLoad(e); }),
        relayed(q, alive, [this] { HandleOnAdOpened(); }),
        relayed(q, alive, [this] { HandleOnAdClosed(); }),
        {},
        {},
    });
    engine::log::debug(adUnitId);
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::LoadBannerAd, unitParams(adUnitId));
    bannerView->load(AdRequestCreate());
}

void BannerAdMob::Remove() {
    if (!bannerView) return;
    bannerView->destroy();
    bannerView.reset();
}

void BannerAdMob::HandleOnAdLoaded() {
    // Counted per fill and not per request: one request followed by two refreshes that fill
    // reaches this line three times.
    env_.count(AnalyticsParametr::TotalBannerAdsShown);
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::SuccessLoadBannerAd, unitParams(adUnitId));
}

void BannerAdMob::HandleOnAdFailedToLoad(const platform::AdError& error) {
    engine::log::debug("BannerFailedLoad: " + std::to_string(error.code) + " " + error.message);
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::FailedLoadBannerAd, unitErrorParams(adUnitId, error));
}

void BannerAdMob::HandleOnAdOpened() {
    // The view's opened callback is what gets reported as a click; its closed callback is reported
    // as the player's return.
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::ClickedBannerAd, unitParams(adUnitId));
}

void BannerAdMob::HandleOnAdClosed() {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::ReturnedBannerAd, unitParams(adUnitId));
}
