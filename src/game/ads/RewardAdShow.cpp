/*
 * Connects the rewarded ad's network callbacks to three notifications for the game. A completed
 * view raises onReward and then onRewardClose, a view closed early raises onRewardClose alone, and
 * an ad that cannot be shown raises onErrorAd. The handlers work with the stored rewardedAd and
 * adUnitId, which LoadAd() sets together.
 */
#include "game/ads/RewardAdShow.h"

#include "engine/io/Log.h"
#include "game/ads/AdUnits.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/AnalyticsParametr.h"
#include "game/analytics/FirebaseAnalyticsManager.h"

RewardAdShow::RewardAdShow(const AdEnvironment& environment) : env_(environment) {}

platform::AdRequest RewardAdShow::AdRequestCreate() const {
    return env_.request();
}

void RewardAdShow::LoadAd() {
    const AdUnits* units = env_.usableUnits();
    if (!units) {
        engine::log::warning("RewardAdShow: no ad units or no ad network; no rewarded ad is loaded");
        // With the old ad gone, show() takes its error path instead of showing an ad from an
        // earlier load.
        rewardedAd.reset();
        return;
    }
    adUnitId = units->AdUnitReward;
    auto ad = env_.network->createFullScreenAd(platform::AdFormat::Rewarded, adUnitId);
    auto& q = env_.queue();
    const auto alive = lifetime_.watch();
    // The callbacks are matched by position, with the reward in fifth place and the close in
    // sixth; a reordering here would send events to the wrong handlers.
    ad->setCallbacks({
        relayed(q, alive, [this] { HandleRewardedAdLoaded(); }),
        relayed(q, alive, [this](const platform::AdError& e) { HandleRewardedAdFailedToLoad(e); }),
        relayed(q, alive, [this] { HandleRewardedAdOpening(); }),
        relayed(q, alive, [this](const platform::AdError& e) { HandleRewardedAdFailedToShow(e); }),
        relayed(q, alive, [this](const platform::AdReward&) { HandleUserEarnedReward(); }),
        relayed(q, alive, [this] { HandleRewardedAdClosed(); }),
        {},
        {},
    });
    // Stored before the end-of-frame step runs, because CreateLoadAd() skips an ad that is not the
    // stored one.
    rewardedAd = ad;
    env_.atEndOfFrame(alive, [this, which = std::weak_ptr<platform::FullScreenAd>(ad)] { CreateLoadAd(which); });
}

void RewardAdShow::CreateLoadAd(const std::weak_ptr<platform::FullScreenAd>& which) {
    // A LoadAd in the same frame replaced the ad: only the newest one is requested.
    auto ad = which.lock();
    if (!ad || ad != rewardedAd) return;
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::LoadRewardedAd, unitParams(adUnitId));
    ad->load(AdRequestCreate());
}

void RewardAdShow::show() {
    // An ad whose load is still running is treated like no ad at all: show() does not wait for it.
    if (rewardedAd && rewardedAd->isLoaded()) {
        rewardedAd->show();
        return;
    }
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::IsloadedFalseRewardedAd, unitParams(adUnitId));
    // Raised inside the call, so a listener has to be attached before show() to hear it.
    onErrorAd.raise();
}

void RewardAdShow::HandleRewardedAdLoaded() {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::SuccessLoadRewardedAd, unitParams(adUnitId));
}

void RewardAdShow::HandleRewardedAdFailedToLoad(const platform::AdError& error) {
    engine::log::debug("ErrorRewardADLoad" + std::to_string(error.code) + " " + error.message);
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::FailedLoadRewardedAd, unitErrorParams(adUnitId, error));
}

void RewardAdShow::HandleRewardedAdOpening() {
    // Counts ads that really opened; a request to show that fails does not reach this line.
    env_.count(AnalyticsParametr::TotalRewardedAdsShown);
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::SuccessShowRewardedAd, unitParams(adUnitId));
}

void RewardAdShow::HandleRewardedAdFailedToShow(const platform::AdError& error) {
    engine::log::debug("ErrorRewardADShow" + std::to_string(error.code) + " " + error.message);
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::FailedShowRewardedAd, unitErrorParams(adUnitId, error));
    // rewardedAd is left as it is and no new load is started here; that takes another LoadAd().
    onErrorAd.raise();
}

void RewardAdShow::HandleUserEarnedReward() {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::UserEarnedRewardedAd, unitParams(adUnitId));
    // The network's AdReward is not passed on, so the listener decides what the player gets.
    onReward.raise();
}

void RewardAdShow::HandleRewardedAdClosed() {
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::ClosedRewardedAd, unitParams(adUnitId));
    // Raised before the next load replaces rewardedAd. Since the reward comes first, a listener
    // can already tell here whether it was earned.
    onRewardClose.raise();
    LoadAd();
}
