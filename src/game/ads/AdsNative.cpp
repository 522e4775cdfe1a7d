/*
 * Loads a native ad and reports the end of a load through OnLoadedNativeAd. LoadAd() clears the
 * previous result, sets up a loader and leaves the request to CreateLoadAd() at the end of the
 * frame; the answer comes later, through the queue, to one of the two handlers. ShowAd() enters
 * the same path while _isNativeAdLoad is false.
 */
#include "game/ads/AdsNative.h"

#include "engine/io/Log.h"
#include "game/ads/AdUnits.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/FirebaseAnalyticsManager.h"

AdsNative::AdsNative(const AdEnvironment& environment) : env_(environment) {}

platform::AdRequest AdsNative::CreateAdRequest() const {
    return env_.request();
}

void AdsNative::LoadAd() {
    _isNativeAdLoad = false;
    _nativeAd.reset();
    const AdUnits* units = env_.usableUnits();
    if (!units) {
        engine::log::warning("AdsNative: no ad units or no ad network; no native ad is loaded");
        // The exit window waits for the end of a load to hide its ad views; tell it on the next frame,
        // never inside the call that asked.
        env_.post(lifetime_.watch(), [this] { OnLoadedNativeAd.raise(nullptr); });
        return;
    }
    _adUnitId = units->AdUnitNative;
    _adLoader = env_.network->createNativeLoader(_adUnitId);
    auto& q = env_.queue();
    const auto alive = lifetime_.watch();
    platform::NativeAdCallbacks callbacks;
    callbacks.onLoaded = relayed(q, alive, [this](const NativeAdPtr& ad) { HandleNativeAdLoaded(ad); });
    callbacks.onFailedToLoad = relayed(q, alive, [this](const platform::AdError& e) { HandleNativeAdFailedToLoad(e); });
    _adLoader->setCallbacks(std::move(callbacks));
    env_.atEndOfFrame(alive,
                      [this, which = std::weak_ptr<platform::NativeAdLoader>(_adLoader)] { CreateLoadAd(which); });
}

void AdsNative::CreateLoadAd(const std::weak_ptr<platform::NativeAdLoader>& which) {
    auto loader = which.lock();
    // The loader is gone when another LoadAd() replaced it before the end of the frame and nothing
    // else held it; no request is then sent or logged.
    if (!loader) return;
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::LoadNativeAd, unitParams(_adUnitId));
    loader->load(CreateAdRequest());
}

AdsNative::NativeAdPtr AdsNative::ShowAd() {
    // The first call finds the flag false, starts a load and returns null; a call after
    // HandleNativeAdLoaded() returns the stored ad without loading.
    if (!_isNativeAdLoad) LoadAd();
    return _nativeAd;
}

void AdsNative::HandleNativeAdLoaded(const NativeAdPtr& ad) {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::SuccessLoadNativeAd, unitParams(_adUnitId));
    // Flag and ad are set before the raise, so a listener that calls ShowAd() gets this ad instead
    // of starting another load.
    _isNativeAdLoad = true;
    _nativeAd = ad;
    OnLoadedNativeAd.raise(ad);
}

void AdsNative::HandleNativeAdFailedToLoad(const platform::AdError& error) {
    engine::log::debug("Ad Loader fail event received with message: " + error.message);
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::FailedLoadNativeAd, unitErrorParams(_adUnitId, error));
    OnLoadedNativeAd.raise(nullptr);
}
