// Network callbacks from another thread reach the controllers' listeners only through the frame loop.
// Run under the thread sanitizer in CI.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/ads/AdManager.h"
#include "game/ads/AdTestSupport.h"
#include "game/analytics/AnalyticsParametr.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/ads/HouseAdNetwork.h"
#include "platform/launcher/ScriptedAppLauncher.h"

using namespace ad_test;
using Names = std::vector<std::string>;

namespace {

// Listeners that note the thread they ran on.
struct ThreadCalls {
    // Neither vector has a lock: the listeners must run on the thread that reads them, which is
    // the very thing these tests check.
    std::vector<std::string> list;
    std::vector<std::thread::id> threads;
    std::deque<int> tags;
    Delegate<> listener(const std::string& name) {
        return Delegate<>::fromCallable(&tags.emplace_back(0), [this, name] {
            list.push_back(name);
            threads.push_back(std::this_thread::get_id());
        });
    }
};

// Runs frames until done() holds or the budget is spent. The budget is real time, since a network
// thread does not follow the engine's clock, and the short sleep gives that thread a chance to
// work. A frame runs before the first check, so callbacks already queued are seen at once. False
// means a timeout, which callers turn into a failed assertion.
template <class Pred>
bool tickUntil(AdHarness& h, Pred done, std::chrono::seconds budget = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + budget;
    while (std::chrono::steady_clock::now() < end) {
        h.frames();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

TEST(AdsThreaded, ScriptedNetworkThreadCallbacksWaitForTheFrameLoop) {
    AdHarness h(platform::ScriptedDelivery::OwnThread);
    platform::ScriptedAdvertisingId ids;
    platform::ScriptedAppLauncher launcher;
    AdManager ads(h.env, ids, launcher, "com.example.partner");
    ThreadCalls calls;
    ads.OnInit().add(calls.listener("ready"));
    ads.reward.onReward.add(calls.listener("reward"));
    ads.reward.onRewardClose.add(calls.listener("close"));

    ads.init();
    // Waiting for the worker first gives the next check its meaning: the callback has been
    // delivered by then, so an empty list shows that it is queued and not merely late.
    ASSERT_TRUE(h.network.waitIdle());
    EXPECT_TRUE(calls.list.empty());
    ASSERT_TRUE(tickUntil(h, [&] { return !calls.list.empty(); }));

    ads.loadRewardAd();
    // rewardedAd can still be null while the load is under way, so the pointer is tested before
    // isLoaded().
    ASSERT_TRUE(tickUntil(h, [&] { return ads.reward.rewardedAd && ads.reward.rewardedAd->isLoaded(); }));
    ads.reward.show();
    ASSERT_TRUE(h.network.waitIdle());
    EXPECT_EQ(calls.list, Names{"ready"}) << "the worker has delivered, but nothing ran off the frame loop";
    // The shown counter waits for the frame loop just like the listeners do, so it still reads 0
    // after the worker is idle.
    EXPECT_EQ(h.counter(AnalyticsParametr::TotalRewardedAdsShown), 0);
    // Three entries: "ready" from the start, then "reward" and "close" from this one show.
    ASSERT_TRUE(tickUntil(h, [&] { return calls.list.size() == 3; }));

    EXPECT_EQ(calls.list, (Names{"ready", "reward", "close"}));
    for (const auto& id : calls.threads) EXPECT_EQ(id, std::this_thread::get_id());
    // Guards the loop above: if the network called back on the test's own thread, matching thread
    // ids would prove nothing.
    EXPECT_NE(h.network.callbackThreadId(), std::this_thread::get_id());
    EXPECT_EQ(h.counter(AnalyticsParametr::TotalRewardedAdsShown), 1);
}

TEST(AdsThreaded, HouseNetworkRewardedCycleThroughTheAdManager) {
    AdHarness h;
    platform::HouseAdConfig config;
    config.latencySeconds = 0.01;
    config.initDelaySeconds = 0.01;
    config.bannerRefreshSeconds = 0.0;
    config.seed = 3;
    platform::HouseAdNetwork house(config, platform::HouseCatalogue::load(h.engine.resources()));
    // Replaces the harness's scripted network, and must come before the manager is built from env.
    h.env.network = &house;
    platform::ScriptedAdvertisingId ids;
    platform::ScriptedAppLauncher launcher;
    AdManager ads(h.env, ids, launcher, "com.example.partner");
    ThreadCalls calls;
    ads.OnInit().add(calls.listener("ready"));
    ads.reward.onReward.add(calls.listener("reward"));
    ads.reward.onRewardClose.add(calls.listener("close"));

    ads.init();
    ASSERT_TRUE(tickUntil(h, [&] { return calls.list == Names{"ready"}; }));
    ads.loadRewardAd();
    ASSERT_TRUE(tickUntil(h, [&] { return ads.reward.rewardedAd && ads.reward.rewardedAd->isLoaded(); }));
    ads.reward.show();
    ASSERT_TRUE(tickUntil(h, [&] { return house.currentPresentation().has_value(); }));
    // Lets the full configured reward time pass before closing, so the reward is earned and
    // "reward" precedes "close".
    house.advancePresentation(config.rewardSeconds);
    ASSERT_TRUE(house.closePresentation());
    ASSERT_TRUE(tickUntil(h, [&] { return calls.list.size() == 3; }));

    EXPECT_EQ(calls.list, (Names{"ready", "reward", "close"}));
    for (const auto& id : calls.threads) EXPECT_EQ(id, std::this_thread::get_id());
    const Names names = h.eventNames();
    const Names rewardedCycle{"LoadRewardedAd", "SuccessLoadRewardedAd", "SuccessShowRewardedAd",
                              "UserEarnedRewardedAd", "ClosedRewardedAd"};
    Names rewardedOnly;
    // Keeps the rewarded events and drops those of other formats that the manager may log in the
    // same frames.
    for (const auto& n : names)
        if (n.find("Rewarded") != std::string::npos) rewardedOnly.push_back(n);
    // Compares the first five entries because closing an ad starts the next load, whose own
    // "LoadRewardedAd" may already follow them.
    EXPECT_EQ(Names(rewardedOnly.begin(), rewardedOnly.begin() + 5), rewardedCycle);
}
