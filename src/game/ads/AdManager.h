#pragma once
// The advertising start-up module: starts the ad network, owns one controller per format, finds the
// advertising identifier and opens the partner application.
//
// Start: init() asks the network to start. When it has (the completion is handed to the frame loop), a
// routine waits for the end of the frame, starts the app-open controller, loads a native ad, reads the
// advertising identifier and raises OnInit.
// Start-up must never hang on us (the hub waits for every module), so:
// - without "config/adunits" the network is not started at all, and
// - when the network has not answered within kInitTimeoutSeconds of real time,
// the manager goes on without ads: the network is switched off for the session (a late answer is logged
// and ignored), the controllers behave as if nothing had loaded, and OnInit is raised all the same.
//
// Threading: frame-loop thread. The identifier provider may answer on any thread; the answer is stored
// on the frame loop.

#include <memory>
#include <string>
#include <thread>

#include "engine/tween/TweenService.h"
#include "game/ads/AdEnvironment.h"
#include "game/ads/AdsAppOpen.h"
#include "game/ads/AdsNative.h"
#include "game/ads/BannerAdMob.h"
#include "game/ads/RequestInterstitial.h"
#include "game/ads/RewardAdShow.h"
#include "game/core/Imodule.h"
#include "game/core/Notification.h"

namespace platform {
class AdvertisingIdProvider;
class AppLauncher;
struct AdvertisingIdResult;
}  // namespace platform

class AdManager : public Imodule {
private:
    // First, because the controllers keep a reference to it.
    AdEnvironment env_;

public:
    static constexpr float kInitTimeoutSeconds = 10.0f;

    // `environment.engine` and `.network`, the provider and the launcher must outlive the manager.
    AdManager(AdEnvironment environment, platform::AdvertisingIdProvider& advertisingIds,
              platform::AppLauncher& launcher, std::string partnerPackage);
    ~AdManager() override;
    AdManager(const AdManager&) = delete;
    AdManager& operator=(const AdManager&) = delete;

    RequestInterstitial requestInterstitial;
    RewardAdShow reward;
    BannerAdMob _bannerAdMob;
    AdsAppOpen _appOpenAd;
    AdsNative _adsNative;
    std::string advertisingID;

    Notification<>& OnInit() override { return onInit_; }
    void init() override;

    [[nodiscard]] AdsNative* AdNative() { return &_adsNative; }
    [[nodiscard]] AdsAppOpen* AppOpenAd() { return &_appOpenAd; }

    void LoadBanner();
    void RemoveBanner();
    void loadInterstitialAd();
    void loadRewardAd();
    void preLoadAd();
    // The loaded native ad, or none after starting a load.
    AdsNative::NativeAdPtr GetNativeAd();
    void LoadNativeAd();

    // The identifier, read during the start routine.
    void GetAndroidAdvertiserId();
    // The identifier, asked again; the answer is logged when it comes.
    void GetEngineAdvertiserId();
    void checkADID();

    // The partner application, or its store page when it cannot be started.
    void launch();

    [[nodiscard]] const AdEnvironment& environment() const { return env_; }
    // False once the manager has given up on the network (see above).
    [[nodiscard]] bool networkOn() const { return env_.networkOn->load(); }

private:
    void onNetworkReady();
    void onNetworkTimeout();
    void scheduleCheck();
    void check();
    // Runs `store` on the frame loop: at once when the answer came there, else through the queue.
    void onIdentifier(const platform::AdvertisingIdResult& result, void (AdManager::*store)(const std::string&));
    void storeQuietly(const std::string& id);
    void storeAndLog(const std::string& id);

    platform::AdvertisingIdProvider& advertisingIds_;
    platform::AppLauncher& launcher_;
    const std::string partnerPackage_;
    const std::thread::id frameLoopThread_;
    Notification<> onInit_;
    bool started_ = false;
    bool checkScheduled_ = false;
    engine::Tween initTimeout_;
    AdLifetime lifetime_;
};
