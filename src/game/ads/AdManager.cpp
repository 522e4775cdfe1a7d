/*
 * Runs the advertising start-up and forwards the game's ad calls to the controllers. From init(),
 * missing ad units, the network's answer or the time-out each lead to scheduleCheck(), and check()
 * then does the first loads and raises the init notification. checkScheduled_ is the latch between
 * answer and time-out: the first one to arrive goes on and the other finds it set. Identifier
 * answers pass through onIdentifier() to one of two store methods.
 */
#include "game/ads/AdManager.h"

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "platform/adid/AdvertisingIdProvider.h"
#include "platform/launcher/AppLauncher.h"

// The controllers take the member env_, since the parameter has been moved from by then. Construct
// the manager on the frame-loop thread: its id is recorded here and onIdentifier() compares
// against it.
AdManager::AdManager(AdEnvironment environment, platform::AdvertisingIdProvider& advertisingIds,
                     platform::AppLauncher& launcher, std::string partnerPackage)
    : env_(std::move(environment)),
      requestInterstitial(env_),
      reward(env_),
      _bannerAdMob(env_),
      _appOpenAd(env_),
      _adsNative(env_),
      advertisingIds_(advertisingIds),
      launcher_(launcher),
      partnerPackage_(std::move(partnerPackage)),
      frameLoopThread_(std::this_thread::get_id()) {}

// The time-out is not killed here: the tween service may already be gone, and the call holds our lifetime.
AdManager::~AdManager() = default;

void AdManager::init() {
    engine::log::debug("Ads init start");
    if (started_) return;
    started_ = true;
    if (!env_.adUnits || !env_.adUnits()) {
        engine::log::warning("Ads: \"config/adunits\" is missing; the game goes on without advertisements");
        env_.networkOn->store(false);
        scheduleCheck();
        return;
    }
    const auto alive = lifetime_.watch();
    // The timer is set before the network is asked, so initTimeout_ already holds the call that
    // onNetworkReady() kills.
    initTimeout_ = env_.engine->tweens().delayedCall(
        kInitTimeoutSeconds,
        [this, alive] {
            if (!alive.expired()) onNetworkTimeout();
        },
        true);
    env_.network->initialise(relayed(env_.queue(), alive, [this] { onNetworkReady(); }));
}

void AdManager::onNetworkReady() {
    // A late answer does not switch the network back on, and a repeated answer while it is on is
    // ignored without a warning.
    if (checkScheduled_) {
        if (!networkOn()) engine::log::warning("Ads: the network started after the time-out; ads stay off");
        return;
    }
    initTimeout_.kill();
    scheduleCheck();
}

void AdManager::onNetworkTimeout() {
    if (checkScheduled_) return;
    engine::log::warning("Ads: the network did not start within 10 seconds; the game goes on without advertisements");
    // Switched off before the check is scheduled, so the controllers started there already find no
    // usable units.
    env_.networkOn->store(false);
    scheduleCheck();
}

void AdManager::scheduleCheck() {
    // Set now and not in check(), because an answer or time-out arriving before the end of the
    // frame would otherwise schedule a second check and raise the notification twice.
    checkScheduled_ = true;
    env_.startAtEndOfFrame(lifetime_.watch(), [this] { check(); });
}

void AdManager::check() {
    _appOpenAd.init();
    _adsNative.LoadAd();
    GetAndroidAdvertiserId();
    // This can log an empty identifier, as the provider may answer later.
    engine::log::debug("advertisingID " + advertisingID);
    // Raised last, so listeners find the app-open controller started and the native load
    // requested.
    onInit_.raise();
}

void AdManager::LoadBanner() {
    _bannerAdMob.loadBanner();
}
void AdManager::RemoveBanner() {
    _bannerAdMob.Remove();
}
void AdManager::loadInterstitialAd() {
    requestInterstitial.LoadAd();
}
void AdManager::loadRewardAd() {
    reward.LoadAd();
}

void AdManager::preLoadAd() {
    requestInterstitial.LoadAd();
    reward.LoadAd();
}

AdsNative::NativeAdPtr AdManager::GetNativeAd() {
    return _adsNative.ShowAd();
}
void AdManager::LoadNativeAd() {
    _adsNative.LoadAd();
}

void AdManager::GetAndroidAdvertiserId() {
    // Emptied first, so checkADID() asks again if no answer has come by then.
    advertisingID.clear();
    advertisingIds_.requestAdvertisingId(
        [this](const platform::AdvertisingIdResult& result) { onIdentifier(result, &AdManager::storeQuietly); });
}

void AdManager::GetEngineAdvertiserId() {
    advertisingIds_.requestAdvertisingId(
        [this](const platform::AdvertisingIdResult& result) { onIdentifier(result, &AdManager::storeAndLog); });
}

void AdManager::checkADID() {
    if (advertisingID.empty()) GetEngineAdvertiserId();
}

void AdManager::onIdentifier(const platform::AdvertisingIdResult& result,
                             void (AdManager::*store)(const std::string&)) {
    // An answer on the frame loop is stored at once; one given during the request itself is
    // therefore in place when the request returns.
    if (std::this_thread::get_id() == frameLoopThread_) {
        (this->*store)(result.id);
        return;
    }
    // The id is copied into the job, because `result` is only borrowed for this call.
    env_.post(lifetime_.watch(), [this, store, id = result.id] { (this->*store)(id); });
}

void AdManager::storeQuietly(const std::string& id) {
    advertisingID = id;
}

void AdManager::storeAndLog(const std::string& id) {
    advertisingID = id;
    engine::log::debug("advertisingID " + id);
}

void AdManager::launch() {
    engine::log::debug("START LAUNCH");
    if (launcher_.launchPackage(partnerPackage_)) {
        engine::log::debug("OPEN INTENT");
        return;
    }
    engine::log::debug("OPEN URL");
    launcher_.openStoreUrl(platform::storeUrlFor(partnerPackage_));
}
