// Rewarded and interstitial controllers against the scripted network: load, show, close, reload.

#include <gtest/gtest.h>

#include "engine/io/Log.h"
#include "game/ads/AdTestSupport.h"
#include "game/ads/RequestInterstitial.h"
#include "game/ads/RewardAdShow.h"
#include "game/analytics/AnalyticsParametr.h"

using namespace ad_test;
using platform::AdFormat;
using platform::ScriptedLoad;
using platform::ScriptedShow;
using Names = std::vector<std::string>;

// Follows two full cycles. The first frame sends the request, the second hands over its answer,
// and after show() one more frame runs the listeners. Closing queues the next load, which goes out
// one frame later.
TEST(RewardAdShow, WatchedAdRewardsClosesAndLoadsTheNextAtTheEndOfALaterFrame) {
    AdHarness h;
    RewardAdShow reward(h.env);
    Calls calls;
    reward.onReward.add(calls.listener("reward"));
    reward.onRewardClose.add(calls.listener("close"));
    reward.onErrorAd.add(calls.listener("error"));

    reward.LoadAd();
    EXPECT_TRUE(h.network.requests().empty()) << "the request waits for the end of a frame";
    h.frames();
    EXPECT_EQ(h.eventNames(), Names{"LoadRewardedAd"});
    ASSERT_EQ(h.network.requests(AdFormat::Rewarded).size(), 1u);
    EXPECT_EQ(h.network.requests(AdFormat::Rewarded)[0].adUnit, "unit-reward");
    // The scripted network answers immediately, yet the success is logged a frame after the
    // request, because the answer is queued for the frame loop.
    h.frames();
    EXPECT_EQ(h.eventNames(), (Names{"LoadRewardedAd", "SuccessLoadRewardedAd"}));

    reward.show();
    EXPECT_TRUE(calls.list.empty()) << "network callbacks reach listeners only through the frame loop";
    h.frames();
    EXPECT_EQ(calls.list, (Names{"reward", "close"}));
    EXPECT_EQ(h.eventNames(), (Names{"LoadRewardedAd", "SuccessLoadRewardedAd", "SuccessShowRewardedAd",
                                     "UserEarnedRewardedAd", "ClosedRewardedAd"}));
    EXPECT_EQ(h.counter(AnalyticsParametr::TotalRewardedAdsShown), 1);
    // All five events of the cycle carry the unit id as their one parameter, with no error fields.
    for (const auto& e : h.analytics.events()) EXPECT_EQ(e.params, unit("unit-reward")) << e.name;

    h.frames();
    EXPECT_EQ(h.eventNames().back(), "LoadRewardedAd");
    ASSERT_EQ(h.network.requests(AdFormat::Rewarded).size(), 2u);
    // Hands over the answer to the second request; without this frame show() would find nothing
    // loaded.
    h.frames();
    reward.show();
    h.frames();
    EXPECT_EQ(calls.list, (Names{"reward", "close", "reward", "close"})) << "the reloaded ad shows";
}

// Closing before the reward is earned still raises onRewardClose, so a listener must not take a
// close as proof of a reward.
TEST(RewardAdShow, AdClosedEarlyGivesNoReward) {
    AdHarness h;
    h.network.scriptShow(AdFormat::Rewarded, ScriptedShow::closeEarly());
    RewardAdShow reward(h.env);
    Calls calls;
    reward.onReward.add(calls.listener("reward"));
    reward.onRewardClose.add(calls.listener("close"));
    reward.LoadAd();
    h.frames(2);
    reward.show();
    h.frames();
    EXPECT_EQ(calls.list, Names{"close"});
    EXPECT_EQ(h.counter(AnalyticsParametr::TotalRewardedAdsShown), 1) << "counted on opening, not on reward";
}

TEST(RewardAdShow, ShowWithNothingLoadedRaisesTheErrorAtOnceEveryTime) {
    AdHarness h;
    // Sets the answer for the format in general, where scriptLoad() lines up a single one, so a
    // further load could not succeed by accident.
    h.network.setDefaultLoad(AdFormat::Rewarded, ScriptedLoad::fail(3, "No fill"));
    RewardAdShow reward(h.env);
    std::vector<std::size_t> eventsLoggedWhenRaised;
    int token = 0;
    // Notes how many events exist at the moment the error is raised, which makes the order of
    // logging and raising visible.
    reward.onErrorAd.add(
        Delegate<>::fromCallable(&token, [&] { eventsLoggedWhenRaised.push_back(h.eventNames().size()); }));
    reward.LoadAd();
    h.frames(2);
    // Two events by now, the load and its failure, so the check below expects the listener to have
    // seen 3.
    const std::size_t before = h.eventNames().size();

    reward.show();
    // No frame has run since show(): this error comes straight from the call, unlike those
    // reported by the network.
    EXPECT_EQ(eventsLoggedWhenRaised, std::vector<std::size_t>{before + 1}) << "logged first, then raised";
    reward.show();
    EXPECT_EQ(eventsLoggedWhenRaised.size(), 2u);
    // Gives any load started by show() time to reach the network before the requests are counted.
    h.frames(5);
    EXPECT_EQ(h.network.requests(AdFormat::Rewarded).size(), 1u) << "show() starts no load";
    EXPECT_EQ(h.eventNames(),
              (Names{"LoadRewardedAd", "FailedLoadRewardedAd", "IsloadedFalseRewardedAd", "IsloadedFalseRewardedAd"}));
}

TEST(RewardAdShow, FailedLoadIsLoggedWithTheErrorAndNotRetried) {
    AdHarness h;
    h.network.scriptLoad(AdFormat::Rewarded, ScriptedLoad::fail(3, "No fill"));
    RewardAdShow reward(h.env);
    engine::ScopedLogCapture log;
    reward.LoadAd();
    // Ten frames where one would deliver the failure, so that a retry on a later frame would show
    // up as a second request.
    h.frames(10);
    EXPECT_EQ(h.paramsOf("FailedLoadRewardedAd"), unitError("unit-reward", 3, "No fill"));
    EXPECT_EQ(log->count("ErrorRewardADLoad3 No fill"), 1);
    EXPECT_EQ(h.network.requests().size(), 1u);
}

// Here an ad is loaded and the network refuses to show it, so the error arrives through the frame
// loop and not from within show().
TEST(RewardAdShow, LoadedAdThatFailsToShowReportsTheError) {
    AdHarness h;
    h.network.scriptShow(AdFormat::Rewarded, ScriptedShow::fail(0, "Internal"));
    RewardAdShow reward(h.env);
    Calls calls;
    reward.onErrorAd.add(calls.listener("error"));
    reward.onRewardClose.add(calls.listener("close"));
    engine::ScopedLogCapture log;
    reward.LoadAd();
    h.frames(2);
    reward.show();
    EXPECT_TRUE(calls.list.empty());
    h.frames(3);
    // Neither a close nor a reward accompanies the error, so code waiting for the ad has to listen
    // to onErrorAd as well as to onRewardClose.
    EXPECT_EQ(calls.list, Names{"error"}) << "the waiting window must be able to close";
    EXPECT_EQ(h.paramsOf("FailedShowRewardedAd"), unitError("unit-reward", 0, "Internal"));
    EXPECT_EQ(log->count("ErrorRewardADShow0 Internal"), 1);
    EXPECT_EQ(h.network.requests().size(), 1u) << "no load follows a failed show";
}

// The same cycle as for rewarded ads without the reward step: four events instead of five, and the
// close as the sole listener call.
TEST(RequestInterstitial, ShownAdClosesAndLoadsTheNext) {
    AdHarness h;
    RequestInterstitial inter(h.env);
    Calls calls;
    inter.onCloseAd.add(calls.listener("close"));
    inter.onErrorAd.add(calls.listener("error"));
    inter.LoadAd();
    h.frames(2);
    inter.show();
    h.frames();
    EXPECT_EQ(calls.list, Names{"close"});
    EXPECT_EQ(h.eventNames(), (Names{"LoadInterstitialAd", "SuccessLoadInterstitialAd", "SuccessShowInterstitialAd",
                                     "ClosedInterstitialAd"}));
    for (const auto& e : h.analytics.events()) EXPECT_EQ(e.params, unit("unit-inter")) << e.name;
    EXPECT_EQ(h.counter(AnalyticsParametr::TotalInterstitialAdsShown), 1);
    // Looks the counter up by its literal name instead of the constant, so the record must exist
    // in the profile under exactly this key.
    EXPECT_NE(h.user.reffererInfo->getAnalyticsParametr("TotalInterAdsShown"), nullptr);
    h.frames();
    EXPECT_EQ(h.eventNames().back(), "LoadInterstitialAd");
    EXPECT_EQ(h.network.requests(AdFormat::Interstitial).size(), 2u);
}

// The order is the reverse of the rewarded controller's: the listener sees 0 events here because
// it runs before the event is logged. Code that relies on the order cannot treat the two
// controllers alike.
TEST(RequestInterstitial, ShowWithNothingLoadedRaisesBeforeLogging) {
    AdHarness h;
    RequestInterstitial inter(h.env);
    std::vector<std::size_t> eventsLoggedWhenRaised;
    int token = 0;
    inter.onErrorAd.add(
        Delegate<>::fromCallable(&token, [&] { eventsLoggedWhenRaised.push_back(h.eventNames().size()); }));
    engine::ScopedLogCapture log;
    inter.LoadAd();
    // No frame has run, so not even "LoadInterstitialAd" is logged and the not-loaded event stands
    // alone in the list below.
    inter.show();  // created, not yet requested
    EXPECT_EQ(eventsLoggedWhenRaised, std::vector<std::size_t>{0});
    EXPECT_EQ(h.eventNames(), Names{"IsloadedFalseInterstitialAd"});
    EXPECT_EQ(log->count("RequestInterstitial isloaded false"), 1);
}

// Walks through both failures with one controller. The scripted load failure is spent on the first
// LoadAd(), so the second load is filled and reaches the scripted show failure.
TEST(RequestInterstitial, FailuresAreLoggedWithTheirErrors) {
    AdHarness h;
    h.network.scriptLoad(AdFormat::Interstitial, ScriptedLoad::fail(2, "Network error"));
    h.network.scriptShow(AdFormat::Interstitial, ScriptedShow::fail(0, "Internal"));
    RequestInterstitial inter(h.env);
    Calls calls;
    inter.onErrorAd.add(calls.listener("error"));
    inter.LoadAd();
    h.frames(3);
    EXPECT_EQ(h.paramsOf("FailedLoadInterstitialAd"), unitError("unit-inter", 2, "Network error"));
    EXPECT_EQ(h.network.requests().size(), 1u) << "a failed load is not retried";

    // A failed load leaves the controller usable, but the next attempt has to come from the
    // caller.
    inter.LoadAd();
    h.frames(2);
    inter.show();
    h.frames();
    EXPECT_EQ(h.paramsOf("FailedShowInterstitialAd"), unitError("unit-inter", 0, "Internal"));
    // One entry for two failures: the failed load raised no error to listeners and is visible
    // through the log and analytics alone.
    EXPECT_EQ(calls.list, Names{"error"});
}

TEST(FullScreenAds, WithoutAdUnitsEveryShowIsNothingLoaded) {
    AdHarness h;
    // Taking the units away before the controllers are built makes each lookup during the test
    // yield null.
    h.units.reset();
    RewardAdShow reward(h.env);
    RequestInterstitial inter(h.env);
    Calls calls;
    reward.onErrorAd.add(calls.listener("reward error"));
    inter.onErrorAd.add(calls.listener("inter error"));
    reward.LoadAd();
    inter.LoadAd();
    h.frames(3);
    reward.show();
    inter.show();
    // Both errors are raised inside show(), with no frame in between, so they appear in the order
    // of the calls.
    EXPECT_EQ(calls.list, (Names{"reward error", "inter error"}));
    // No ad object was ever created on the network, so the errors come from the controllers
    // themselves.
    EXPECT_TRUE(h.network.fullScreenAds().empty());
}
