// The house-ad network with its real worker thread.

#include <gtest/gtest.h>

#include "engine/io/Log.h"
#include "platform/ads/CallbackLog.h"
#include "platform/ads/HouseAdNetwork.h"

using namespace platform;
using platform::test::CallbackLog;

namespace {

// Derives each field from the id so that tests can predict it: "alpha" gives the headline "alpha
// headline", the call "Play alpha" and the image "ads/alpha" of 600 by 314.
HouseCreative creative(const std::string& id) {
    return {id, id + " headline", "Play " + id, {"ads/" + id, 600, 314}, {"ads/" + id + "_banner", 640, 100}};
}

// The order matters: tests expect "alpha" to be served first, and the banner refresh test needs a
// second creative to change to.
HouseCatalogue catalogue() {
    return {{creative("alpha"), creative("beta")}, "ads/adinfo"};
}

// Short delays keep the worker's answers quick. The reward and close times can stay long because
// they count down through advancePresentation and not by waiting. With a refresh interval of zero
// a banner does not reload by itself, which the exact event list of the banner test relies on.
HouseAdConfig fastConfig() {
    HouseAdConfig config;
    config.latencySeconds = 0.01;
    config.initDelaySeconds = 0.01;
    config.rewardSeconds = 5.0;
    config.closeDelaySeconds = 3.0;
    config.bannerRefreshSeconds = 0.0;
    config.seed = 7;
    return config;
}

// Turns each callback into a line of text, with the error code or reward in it, such as
// "reward:continue:1", so a test can compare whole sequences. The list is positional and must
// follow the member order of FullScreenAdCallbacks; the last callback is left empty. The log is
// held by reference and must outlive the callbacks that can still arrive.
FullScreenAdCallbacks recordingCallbacks(CallbackLog& log) {
    return {
        [&log] { log.add("loaded"); },
        [&log](const AdError& e) { log.add("failedToLoad:" + std::to_string(e.code)); },
        [&log] { log.add("opened"); },
        [&log](const AdError& e) { log.add("failedToShow:" + std::to_string(e.code)); },
        [&log](const AdReward& r) { log.add("reward:" + r.type + ":" + std::to_string(r.amount)); },
        [&log] { log.add("closed"); },
        [&log] { log.add("impression"); },
        {},
    };
}

TEST(HouseAdNetworkThreaded, RewardedCycleCallsBackFromTheWorkerInOrder) {
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog log;

    network.initialise([&log] { log.add("initialised"); });
    ASSERT_TRUE(log.waitFor("initialised"));

    auto ad = network.loadFullScreenAd(AdFormat::Rewarded, "unit-reward", {}, recordingCallbacks(log));
    ASSERT_TRUE(log.waitFor("loaded"));
    EXPECT_TRUE(ad->isLoaded());
    EXPECT_FALSE(network.currentPresentation().has_value());

    ad->show();
    // The impression is reported after "opened", so waiting for it covers both.
    ASSERT_TRUE(log.waitFor("impression"));
    EXPECT_FALSE(ad->isLoaded());
    auto shown = network.currentPresentation();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->format, AdFormat::Rewarded);
    EXPECT_EQ(shown->adUnit, "unit-reward");
    EXPECT_EQ(shown->creative.id, "alpha");
    EXPECT_DOUBLE_EQ(shown->secondsLeft, 5.0);
    EXPECT_FALSE(shown->rewardEarned);

    // The countdown moves by exactly what is passed in: 5.0 - 2.0 leaves 3.0, and another 3.0
    // brings it to zero and earns the reward.
    network.advancePresentation(2.0);
    EXPECT_DOUBLE_EQ(network.currentPresentation()->secondsLeft, 3.0);
    network.advancePresentation(3.0);
    EXPECT_TRUE(network.currentPresentation()->rewardEarned);

    ASSERT_TRUE(network.closePresentation());
    ASSERT_TRUE(log.waitFor("closed"));
    EXPECT_FALSE(network.currentPresentation().has_value());

    // "closed" ends the sequence, so having waited for it the list can be compared as a whole.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"initialised", "loaded", "opened", "impression",
                                                      "reward:continue:1", "closed"}));
    // A set with one thread id in it proves that each recorded callback came from the worker.
    EXPECT_EQ(log.threads(), std::set<std::thread::id>{network.callbackThreadId()});
    EXPECT_NE(network.callbackThreadId(), std::this_thread::get_id());

    // Full-screen ads are single-use.
    ad->show();
    EXPECT_TRUE(log.waitFor("failedToShow:" + std::to_string(AdError::kAdReused)));
}

TEST(HouseAdNetworkThreaded, RewardedClosedBeforeTheCountdownEndsPaysNoReward) {
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog log;
    auto ad = network.loadFullScreenAd(AdFormat::Rewarded, "unit", {}, recordingCallbacks(log));
    ASSERT_TRUE(log.waitFor("loaded"));
    ad->show();
    // 0.1 s short of the reward. A rewarded ad may be closed at this point, unlike an interstitial
    // before its delay, but the reward is lost. No wait is needed after show(), as the
    // presentation exists once it returns.
    network.advancePresentation(4.9);
    ASSERT_TRUE(network.closePresentation());
    ASSERT_TRUE(log.waitFor("closed"));
    EXPECT_EQ(log.events(), (std::vector<std::string>{"loaded", "opened", "impression", "closed"}));
}

TEST(HouseAdNetworkThreaded, InterstitialRefusesToCloseBeforeItsCloseButtonAppears) {
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog log;
    auto ad = network.loadFullScreenAd(AdFormat::Interstitial, "unit-inter", {}, recordingCallbacks(log));
    ASSERT_TRUE(log.waitFor("loaded"));
    ad->show();
    EXPECT_FALSE(network.currentPresentation()->canClose);
    // A refused close must leave the ad on screen, since the same presentation is advanced and
    // closed below.
    EXPECT_FALSE(network.closePresentation());
    network.advancePresentation(3.0);
    EXPECT_TRUE(network.currentPresentation()->canClose);
    ASSERT_TRUE(network.closePresentation());
    ASSERT_TRUE(log.waitFor("closed"));
    EXPECT_EQ(log.count("reward:continue:1"), 0);
}

TEST(HouseAdNetworkThreaded, ACallbackMayLoadTheNextAdFromTheNetworksThread) {
    // What the ad controllers do after a close: the next load starts inside the callback.
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog log;
    std::shared_ptr<FullScreenAd> next;
    auto callbacks = recordingCallbacks(log);
    // Runs on the worker, so a network that held a non-recursive lock while calling back would
    // deadlock in this load.
    callbacks.onClosed = [&] {
        log.add("closed");
        next = network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, recordingCallbacks(log));
    };
    auto ad = network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, std::move(callbacks));
    ASSERT_TRUE(log.waitFor("loaded"));
    ad->show();
    network.advancePresentation(3.0);
    ASSERT_TRUE(network.closePresentation());
    // The second "loaded" needs the same worker thread, which is free only after the close
    // callback has returned, so next is already assigned when the wait ends.
    ASSERT_TRUE(log.waitFor("loaded", 2));
    ASSERT_TRUE(network.waitIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(next->isLoaded());
}

// One way for a load to fail. The two rates are shares from 0 to 1 that replace those of
// fastConfig, and name becomes part of the test's name, so it must be unique and made of letters
// and digits.
struct LoadFailureCase {
    const char* name;
    double fillRate;
    double loadFailureRate;
    std::string adUnit;
    int expectedCode;
};

class HouseAdNetworkThreadedFailures : public ::testing::TestWithParam<LoadFailureCase> {};

// A failed load still leaves a usable handle: showing it answers with an error of its own instead
// of staying silent, and nothing gets on screen.
TEST_P(HouseAdNetworkThreadedFailures, LoadFailsWithItsCodeAndShowThenReportsNotReady) {
    const auto& c = GetParam();
    auto config = fastConfig();
    config.fillRate = c.fillRate;
    config.loadFailureRate = c.loadFailureRate;
    HouseAdNetwork network(config, catalogue());
    CallbackLog log;
    auto ad = network.loadFullScreenAd(AdFormat::Interstitial, c.adUnit, {}, recordingCallbacks(log));
    ASSERT_TRUE(log.waitFor("failedToLoad:" + std::to_string(c.expectedCode)));
    EXPECT_FALSE(ad->isLoaded());
    ad->show();
    ASSERT_TRUE(log.waitFor("failedToShow:" + std::to_string(AdError::kNotReady)));
    EXPECT_FALSE(network.currentPresentation().has_value());
    EXPECT_EQ(log.count("opened"), 0);
}

// NetworkDown keeps a fill rate of 1.0, so its failure rate is what decides the code. The last
// case has rates that would let it load, so its refusal comes from the ad unit alone.
INSTANTIATE_TEST_SUITE_P(Cases, HouseAdNetworkThreadedFailures,
                         ::testing::Values(LoadFailureCase{"NoFill", 0.0, 0.0, "unit", AdError::kNoFill},
                                           LoadFailureCase{"NetworkDown", 1.0, 1.0, "unit", AdError::kNetworkError},
                                           LoadFailureCase{"EmptyAdUnit", 1.0, 0.0, "", AdError::kInvalidRequest}),
                         [](const auto& p) { return std::string(p.param.name); });

// Gives the same code as a fill rate of zero, so a caller handles both alike.
TEST(HouseAdNetworkThreaded, EmptyCatalogueNeverFills) {
    HouseAdNetwork network(fastConfig(), HouseCatalogue{});
    CallbackLog log;
    auto ad = network.loadFullScreenAd(AdFormat::AppOpen, "unit", {}, recordingCallbacks(log));
    EXPECT_TRUE(log.waitFor("failedToLoad:" + std::to_string(AdError::kNoFill)));
}

TEST(HouseAdNetworkThreaded, ShowFailureOfALoadedAdPresentsNothing) {
    auto config = fastConfig();
    // Affects showing alone: the load below still succeeds, and the error differs from the one for
    // an ad that was never ready.
    config.showFailureRate = 1.0;
    HouseAdNetwork network(config, catalogue());
    CallbackLog log;
    auto ad = network.loadFullScreenAd(AdFormat::Rewarded, "unit", {}, recordingCallbacks(log));
    ASSERT_TRUE(log.waitFor("loaded"));
    ad->show();
    ASSERT_TRUE(log.waitFor("failedToShow:" + std::to_string(AdError::kInternalError)));
    EXPECT_FALSE(network.currentPresentation().has_value());
    EXPECT_EQ(log.count("opened"), 0);
}

// The two ads have different formats, which shows that the screen is shared between formats.
// Separate logs tell whose answer it is.
TEST(HouseAdNetworkThreaded, SecondFullScreenAdCannotShowOverTheFirst) {
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog first;
    CallbackLog second;
    auto a = network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, recordingCallbacks(first));
    auto b = network.loadFullScreenAd(AdFormat::AppOpen, "unit", {}, recordingCallbacks(second));
    ASSERT_TRUE(first.waitFor("loaded"));
    ASSERT_TRUE(second.waitFor("loaded"));
    a->show();
    b->show();
    EXPECT_TRUE(second.waitFor("failedToShow:" + std::to_string(AdError::kAnotherAdShowing)));
    EXPECT_TRUE(b->isLoaded());  // it may still be shown later
}

TEST(HouseAdNetworkThreaded, DestroyingTheShownAdTakesItOffScreenSilently) {
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog log;
    auto ad = network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, recordingCallbacks(log));
    ASSERT_TRUE(log.waitFor("loaded"));
    ad->show();
    ad->destroy();
    // The worker may already have told "opened" before destroy() ran; nothing may come after it.
    const std::vector<std::string> atDestroy = log.events();
    EXPECT_FALSE(network.currentPresentation().has_value());
    EXPECT_FALSE(network.closePresentation());
    // Lets the worker finish what it has queued, so that a late callback would be in the log
    // before the comparison.
    ASSERT_TRUE(network.waitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(log.events(), atDestroy);
    EXPECT_EQ(log.count("closed"), 0);
}

TEST(HouseAdNetworkThreaded, NoCallbackComesAfterTheNetworkIsDestroyed) {
    // Declared outside the inner scope so that it outlives the network and could still record a
    // late callback.
    CallbackLog log;
    auto config = fastConfig();
    // Long enough for the load answers to be still pending when the inner scope destroys the
    // network; the 300 ms wait below is six times as long.
    config.latencySeconds = 0.05;
    std::vector<std::shared_ptr<FullScreenAd>> ads;
    {
        HouseAdNetwork network(config, catalogue());
        network.initialise([&log] { log.add("initialised"); });
        for (int i = 0; i < 5; ++i) {
            ads.push_back(network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, recordingCallbacks(log)));
        }
    }
    // The ads outlive their network: using them is harmless and silent.
    for (auto& ad : ads) ad->show();
    // Waiting for something that must not happen: well past every scheduled answer.
    EXPECT_FALSE(log.waitFor("loaded", 1, std::chrono::milliseconds(300)));
    // Also rules out a "failedToShow" from the show() calls above.
    EXPECT_TRUE(log.events().empty());
}

TEST(HouseAdNetworkThreaded, DroppedAdGetsNoAnswer) {
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog dropped;
    CallbackLog kept;
    auto ad = network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, recordingCallbacks(dropped));
    // Gives up the handle while its load is still pending, which must cancel the answer.
    ad.reset();
    auto fence = network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, recordingCallbacks(kept));
    // Answers come in order, so once the later ad has its answer the dropped one would have had its own.
    ASSERT_TRUE(kept.waitFor("loaded"));
    EXPECT_TRUE(dropped.events().empty());
}

TEST(HouseAdNetworkThreaded, BannerLoadsRefreshesAndReportsClicks) {
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog log;
    auto banner = network.createBanner("unit-banner", BannerPosition::Bottom, BannerSize::FullWidthAdaptive);
    // Positional again, in the member order of BannerCallbacks.
    banner->setCallbacks({[&log] { log.add("loaded"); },
                          [&log](const AdError& e) { log.add("failed:" + std::to_string(e.code)); },
                          [&log] { log.add("opened"); },
                          [&log] { log.add("closed"); },
                          [&log] { log.add("impression"); },
                          {}});
    EXPECT_TRUE(network.visibleBanners().empty());
    banner->load(AdRequest{{{"npa", "1"}}});
    ASSERT_TRUE(log.waitFor("impression"));
    auto visible = network.visibleBanners();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].position, BannerPosition::Bottom);
    EXPECT_EQ(visible[0].creative.banner.width, 640);
    // The entry refers to its banner weakly, so holding the list does not keep a banner alive.
    EXPECT_EQ(visible[0].view.lock(), banner);

    banner->refresh();
    ASSERT_TRUE(log.waitFor("loaded", 2));
    // visible is a copy taken before the refresh; with two creatives in turn, the new one has to
    // be the other.
    EXPECT_NE(network.visibleBanners()[0].creative.id, visible[0].creative.id);  // round robin

    // A click reports "opened" and coming back reports "closed", so both calls are needed to
    // complete the event list.
    ASSERT_TRUE(network.clickBanner(*banner));
    ASSERT_TRUE(network.returnFromBanner(*banner));
    ASSERT_TRUE(log.waitFor("closed"));
    EXPECT_EQ(log.events(),
              (std::vector<std::string>{"loaded", "impression", "loaded", "impression", "opened", "closed"}));

    banner->destroy();
    EXPECT_TRUE(network.visibleBanners().empty());
    EXPECT_FALSE(network.clickBanner(*banner));
}

TEST(HouseAdNetworkThreaded, BannerRefreshesByItselfAndKeepsItsCreativeWhenARefreshFails) {
    auto config = fastConfig();
    config.bannerRefreshSeconds = 0.02;
    HouseAdNetwork network(config, catalogue());
    CallbackLog log;
    auto banner = network.createBanner("unit", BannerPosition::Bottom, BannerSize::FullWidthAdaptive);
    BannerCallbacks callbacks;
    callbacks.onLoaded = [&log] { log.add("loaded"); };
    callbacks.onFailedToLoad = [&log](const AdError&) { log.add("failed"); };
    banner->setCallbacks(callbacks);
    banner->load({});
    // There was one load() call, so the second and third "loaded" come from the 0.02 s refresh.
    ASSERT_TRUE(log.waitFor("loaded", 3));

    config.fillRate = 0.0;
    // Takes effect on the running network: from here refreshes find no ad, yet the banner keeps
    // showing what it had.
    network.setConfig(config);
    ASSERT_TRUE(log.waitFor("failed"));
    EXPECT_TRUE(banner->isLoaded());
    EXPECT_EQ(network.visibleBanners().size(), 1u);
    // Ends the refreshes, which would otherwise go on reporting to the log.
    banner->destroy();
}

TEST(HouseAdNetworkThreaded, NativeAdCarriesItsCreativeAndReportsImpressionOnceAndClicksOnItsViews) {
    HouseAdNetwork network(fastConfig(), catalogue());
    CallbackLog log;
    std::mutex mutex;
    std::shared_ptr<NativeAd> native;
    auto loader = network.createNativeLoader("unit-native");
    // Arrives on the worker, hence the mutex. The ad is stored before "loaded" is logged, so a
    // test woken by that event finds it, and the inner scope releases the mutex before the log
    // takes its own.
    loader->setCallbacks({[&](std::shared_ptr<NativeAd> ad) {
                              {
                                  std::lock_guard lock(mutex);
                                  native = std::move(ad);
                              }
                              log.add("loaded");
                          },
                          [&log](const AdError&) { log.add("failed"); }, [&log] { log.add("impression"); },
                          [&log] { log.add("clicked"); }});
    loader->load({});
    ASSERT_TRUE(log.waitFor("loaded"));
    std::shared_ptr<NativeAd> ad;
    {
        std::lock_guard lock(mutex);
        ad = native;
    }
    EXPECT_EQ(ad->headline(), "alpha headline");
    EXPECT_EQ(ad->callToAction(), "Play alpha");
    EXPECT_EQ(ad->image(), (AdImage{"ads/alpha", 600, 314}));
    EXPECT_EQ(ad->adChoicesLogo(), "ads/adinfo");
    EXPECT_EQ(ad->adUnit(), "unit-native");

    ad->performClick(2);  // before the views are registered: not ours yet
    ad->registerViews({1, 2, 3, 4});
    // Registering the same views again must not report a second impression.
    ad->registerViews({1, 2, 3, 4});
    ad->performClick(99);
    // Of the three clicks just this one is reported: the first came before registration and 99 is
    // not a registered view.
    ad->performClick(2);
    ASSERT_TRUE(log.waitFor("clicked"));
    EXPECT_EQ(log.events(), (std::vector<std::string>{"loaded", "impression", "clicked"}));
}

}  // namespace
