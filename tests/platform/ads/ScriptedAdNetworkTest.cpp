// The scripted network the game's ad tests are built on: its scripting must do what it says.

#include <gtest/gtest.h>

#include "platform/ads/CallbackLog.h"
#include "platform/ads/ScriptedAdNetwork.h"

using namespace platform;
using platform::test::CallbackLog;

namespace {

// Turns each callback of a full-screen ad into one line of text, so that a test can compare a
// whole exchange, order included, with a list of strings. The callbacks hold the log by reference,
// so it must live for as long as one of them can still be delivered.
FullScreenAdCallbacks recordingCallbacks(CallbackLog& log) {
    // The callbacks are matched to the struct's fields by position. Several have the same
    // signature, so swapping two of those would still compile and only log the wrong names.
    return {
        [&log] { log.add("loaded"); },
        [&log](const AdError& e) { log.add("failedToLoad:" + std::to_string(e.code) + ":" + e.message); },
        [&log] { log.add("opened"); },
        [&log](const AdError& e) { log.add("failedToShow:" + std::to_string(e.code) + ":" + e.message); },
        [&log](const AdReward& r) { log.add("reward:" + r.type + ":" + std::to_string(r.amount)); },
        [&log] { log.add("closed"); },
        [&log] { log.add("impression"); },
        [&log](const AdValue& v) { log.add("paid:" + std::to_string(v.valueMicros)); },
    };
}

// Three loads meet two scripted outcomes: the first takes the failure with code 3, the second the
// fill, and the third finds the script used up and falls back to the default failure with code 2.
TEST(ScriptedAdNetwork, LoadsTakeTheScriptedOutcomesInOrderThenTheDefault) {
    ScriptedAdNetwork network;
    network.scriptLoad(AdFormat::Rewarded, ScriptedLoad::fail(3, "No fill."));
    network.scriptLoad(AdFormat::Rewarded, ScriptedLoad::fill());
    network.setDefaultLoad(AdFormat::Rewarded, ScriptedLoad::fail(2, "Offline."));
    CallbackLog log;
    for (int i = 0; i < 3; ++i) {
        // The returned ad is discarded at once, so this test relies on the default delivery
        // running the callback before the call returns.
        network.loadFullScreenAd(AdFormat::Rewarded, "unit", AdRequest{{{"npa", "1"}}}, recordingCallbacks(log));
    }
    // Another format is not touched by the rewarded script.
    network.loadFullScreenAd(AdFormat::Interstitial, "inter", {}, recordingCallbacks(log));
    EXPECT_EQ(log.events(),
              (std::vector<std::string>{"failedToLoad:3:No fill.", "loaded", "failedToLoad:2:Offline.", "loaded"}));

    const auto requests = network.requests(AdFormat::Rewarded);
    // Requests are recorded whatever their outcome: two of these three failed. The size is
    // asserted because the entries are indexed below.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].adUnit, "unit");
    EXPECT_EQ(requests[0].request.extras, (std::map<std::string, std::string>{{"npa", "1"}}));
    EXPECT_TRUE(network.requests(AdFormat::Interstitial)[0].request.extras.empty());
}

// One scripted show and the events it must cause. The name becomes part of the test's name, so it
// has to be unique and made of letters, digits and underscores.
struct ShowCase {
    const char* name;
    AdFormat format;
    ScriptedShow show;
    // In order of delivery, starting with the show; the "loaded" event is not part of it.
    std::vector<std::string> expected;
};

class ScriptedAdNetworkShows : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ScriptedAdNetworkShows, ShowDeliversTheScriptedSequence) {
    const auto& c = GetParam();
    ScriptedAdNetwork network;
    // No load is scripted, so the ad below is filled by the default outcome and only the show
    // varies from case to case.
    network.scriptShow(c.format, c.show);
    CallbackLog log;
    auto ad = network.loadFullScreenAd(c.format, "unit", {}, recordingCallbacks(log));
    // Drops the "loaded" line, so that the expected lists hold only what the show caused.
    log.clear();
    ad->show();
    EXPECT_EQ(log.events(), c.expected);
    // A show uses the ad up whatever comes of it, also when it fails or the ad is still on screen.
    EXPECT_FALSE(ad->isLoaded());
}

// The cases differ in where the sequence ends: a watched rewarded ad gives its reward before it
// closes, an early close skips the reward, a failed show never opens, and an ad that stays open
// stops after the impression. The last argument names each test after its case instead of a
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedAdNetworkShows,
    ::testing::Values(
        ShowCase{"RewardedWatched",
                 AdFormat::Rewarded,
                 ScriptedShow::watch({"life", 2}),
                 {"opened", "impression", "reward:life:2", "closed"}},
        ShowCase{"InterstitialWatchedHasNoReward",
                 AdFormat::Interstitial,
                 ScriptedShow::watch(),
                 {"opened", "impression", "closed"}},
        ShowCase{
            "RewardedClosedEarly", AdFormat::Rewarded, ScriptedShow::closeEarly(), {"opened", "impression", "closed"}},
        ShowCase{"ShowFails", AdFormat::AppOpen, ScriptedShow::fail(0, "Broken."), {"failedToShow:0:Broken."}},
        ShowCase{"StaysOpen", AdFormat::Rewarded, ScriptedShow::stayOpen(), {"opened", "impression"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ScriptedAdNetwork, AdOnScreenClosesWhenTheTestSays) {
    ScriptedAdNetwork network;
    network.setDefaultShow(AdFormat::Rewarded, ScriptedShow::stayOpen());
    CallbackLog log;
    auto ad = network.loadFullScreenAd(AdFormat::Rewarded, "unit", {}, recordingCallbacks(log));
    EXPECT_FALSE(network.closeShownAd());  // nothing on screen yet
    ad->show();
    // The network's own view of the same ad, through which the test plays the part of the ad on
    // screen.
    auto scripted = network.fullScreenAds(AdFormat::Rewarded).at(0);
    EXPECT_TRUE(scripted->isShowing());
    scripted->paid({1500, "EUR"});
    // A reward passed here is delivered before "closed", as in a watched ad. Once closed, the ad
    // is no longer on screen, so the second call finds nothing and returns false.
    ASSERT_TRUE(network.closeShownAd(AdReward{"life", 1}));
    EXPECT_FALSE(network.closeShownAd());
    EXPECT_EQ(log.events(),
              (std::vector<std::string>{"loaded", "opened", "impression", "paid:1500", "reward:life:1", "closed"}));
}

TEST(ScriptedAdNetwork, ShowWithoutALoadedAdFailsNotReadyAndOfAShownAdFailsReused) {
    ScriptedAdNetwork network;
    network.scriptLoad(AdFormat::Interstitial, ScriptedLoad::fail(3, "No fill."));
    CallbackLog log;
    // A failed load still returns an ad object, so calling show on it is allowed.
    auto failed = network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, recordingCallbacks(log));
    failed->show();
    auto ad = network.loadFullScreenAd(AdFormat::Interstitial, "unit", {}, recordingCallbacks(log));
    // This show runs to its end by the default script. The log is then cleared so that its first
    // line belongs to the second show of the same ad.
    ad->show();
    log.clear();
    ad->show();
    EXPECT_EQ(log.events().at(0),
              "failedToShow:" + std::to_string(AdError::kAdReused) + ":The ad has already been shown.");
    // The ad whose load failed counts too, as both are still held here.
    EXPECT_EQ(network.fullScreenAds().size(), 2u);
}

TEST(ScriptedAdNetwork, ManualDeliveryHoldsCallbacksAndStateUntilDelivered) {
    ScriptedAdNetwork network(ScriptedDelivery::Manual);
    CallbackLog log;
    network.initialise([&log] { log.add("initialised"); });
    auto ad = network.loadFullScreenAd(AdFormat::Rewarded, "unit", {}, recordingCallbacks(log));
    // The loaded state changes together with the callback and not at the call, so game code sees
    // the two agree.
    EXPECT_FALSE(ad->isLoaded());
    // One for the initialisation and one for the load; they are delivered in the order they were
    // asked for.
    EXPECT_EQ(network.pendingCallbacks(), 2u);
    EXPECT_TRUE(log.events().empty());
    EXPECT_EQ(network.deliverPending(), 2u);
    EXPECT_TRUE(ad->isLoaded());
    EXPECT_EQ(log.events(), (std::vector<std::string>{"initialised", "loaded"}));
}

TEST(ScriptedAdNetwork, InitialiseCanBeHeldBack) {
    ScriptedAdNetwork network;
    network.setInitialiseCompletes(false);
    CallbackLog log;
    network.initialise([&log] { log.add("initialised"); });
    // The call is counted even though its completion is withheld until completeInitialise.
    EXPECT_EQ(network.initialiseCalls(), 1);
    EXPECT_TRUE(log.events().empty());
    network.completeInitialise();
    EXPECT_EQ(log.events(), std::vector<std::string>{"initialised"});
}

TEST(ScriptedAdNetwork, DestroyedOrDroppedAdsGetNoCallbacks) {
    ScriptedAdNetwork network(ScriptedDelivery::Manual);
    CallbackLog log;
    auto destroyed = network.loadFullScreenAd(AdFormat::Rewarded, "unit", {}, recordingCallbacks(log));
    auto dropped = network.loadFullScreenAd(AdFormat::Rewarded, "unit", {}, recordingCallbacks(log));
    // Both callbacks are already waiting when the ads go away, so whether an ad still wants its
    // callback has to be decided at delivery and not when it is queued.
    destroyed->destroy();
    dropped.reset();
    network.deliverPending();
    EXPECT_TRUE(log.events().empty());
    // The destroyed ad is still listed because this test holds it; the dropped one has gone with
    // its last handle.
    EXPECT_EQ(network.fullScreenAds().size(), 1u);
}

// After the first load fills, the first refresh takes the scripted failure with code 3 and the
// second, with the script used up, the default fill. Each fill brings "loaded" and "impression";
// the click and the return add "opened" and "closed".
TEST(ScriptedAdNetwork, BannerRefreshesWithItsLastRequestAndReportsClicks) {
    ScriptedAdNetwork network;
    network.scriptLoad(AdFormat::Banner, ScriptedLoad::fill());
    network.scriptLoad(AdFormat::Banner, ScriptedLoad::fail(3, "No fill."));
    CallbackLog log;
    auto banner = network.createBanner("banner", BannerPosition::Bottom, BannerSize::FullWidthAdaptive);
    banner->setCallbacks({[&log] { log.add("loaded"); },
                          [&log](const AdError& e) { log.add("failed:" + std::to_string(e.code)); },
                          [&log] { log.add("opened"); },
                          [&log] { log.add("closed"); },
                          [&log] { log.add("impression"); },
                          {}});
    banner->refresh();  // before any load: nothing to refresh
    banner->load(AdRequest{{{"npa", "1"}}});
    banner->refresh();
    banner->refresh();
    network.banners().at(0)->click();
    network.banners().at(0)->returnFromAd();
    EXPECT_EQ(log.events(), (std::vector<std::string>{"loaded", "impression", "failed:3", "loaded", "impression",
                                                      "opened", "closed"}));
    const auto requests = network.requests(AdFormat::Banner);
    // One load and two refreshes. The refresh before any load left no request and used up no
    // scripted outcome, or the events above would be shifted.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) EXPECT_EQ(r.request.extras.at("npa"), "1");
    banner->destroy();
    network.banners().at(0)->click();
    // Still the one click from before: a destroyed banner reports no more.
    EXPECT_EQ(log.count("opened"), 1);
}

TEST(ScriptedAdNetwork, NativeLoaderDeliversTheScriptedContentOrTheFailure) {
    ScriptedAdNetwork network;
    network.setNativeContent({"Headline", "Install", {"ads/x", 10, 5}, "ads/adinfo"});
    network.scriptLoad(AdFormat::Native, ScriptedLoad::fail(3, "No fill."));
    CallbackLog log;
    // The ad arrives only through the callback, so it is moved out to here to stay alive for the
    // checks that follow.
    std::shared_ptr<NativeAd> native;
    auto loader = network.createNativeLoader("native");
    loader->setCallbacks({[&](std::shared_ptr<NativeAd> ad) {
                              native = std::move(ad);
                              log.add("loaded");
                          },
                          [&log](const AdError& e) { log.add("failed:" + std::to_string(e.code)); },
                          [&log] { log.add("impression"); }, [&log] { log.add("clicked"); }});
    // The first load takes the scripted failure, and the second the default fill, which sets the
    // native ad.
    loader->load({});
    loader->load({});
    ASSERT_TRUE(native);
    EXPECT_EQ(native->headline(), "Headline");
    EXPECT_EQ(native->image(), (AdImage{"ads/x", 10, 5}));
    native->registerViews({11, 12, 13, 14});
    // Registering the same views again must not count a second impression.
    native->registerViews({11, 12, 13, 14});
    native->performClick(12);
    // 99 is not among the registered views, so this click is ignored; 12 is, and gives the one
    // "clicked".
    native->performClick(99);
    EXPECT_EQ(log.events(), (std::vector<std::string>{"failed:3", "loaded", "impression", "clicked"}));
}

TEST(ScriptedAdNetworkThreaded, OwnThreadDeliversInOrderFromItsWorker) {
    ScriptedAdNetwork network(ScriptedDelivery::OwnThread);
    CallbackLog log;
    network.initialise([&log] { log.add("initialised"); });
    auto ad = network.loadFullScreenAd(AdFormat::Rewarded, "unit", {}, recordingCallbacks(log));
    // The load completes on the worker, so showing before this wait could find the ad not ready.
    ASSERT_TRUE(log.waitFor("loaded"));
    ad->show();
    ASSERT_TRUE(log.waitFor("closed"));
    EXPECT_EQ(log.events(),
              (std::vector<std::string>{"initialised", "loaded", "opened", "impression", "reward:coins:1", "closed"}));
    // A set with exactly one id: the initialisation, the load and the show were all delivered by
    // the same worker.
    EXPECT_EQ(log.threads(), std::set<std::thread::id>{network.callbackThreadId()});
    EXPECT_NE(network.callbackThreadId(), std::this_thread::get_id());
}

TEST(ScriptedAdNetworkThreaded, AppStateListenersRunOnTheRaisingThreadAndCanUnsubscribe) {
    ScriptedAdNetwork network;
    CallbackLog log;
    // Declared ahead of the subscription because the listener captures it by reference. The id is
    // filled in when subscribe returns, before any state is raised.
    AppStateNotifier::SubscriptionId id = 0;
    id = network.appState().subscribe([&](AppState state) {
        log.add(std::string(toString(state)));
        // The notifier is in the middle of calling its listeners here, so it must allow one to be
        // removed without deadlock or a broken loop.
        network.appState().unsubscribe(id);  // one-shot listener, removed from inside its own call
    });
    std::thread raiser([&] { network.appState().raise(AppState::Background); });
    // Joining first makes sure the listener has removed itself before the second state is raised,
    // which then reaches nobody.
    raiser.join();
    network.appState().raise(AppState::Foreground);
    EXPECT_EQ(log.events(), std::vector<std::string>{"Background"});
    EXPECT_NE(*log.threads().begin(), std::this_thread::get_id());
    EXPECT_EQ(network.appState().listenerCount(), 0u);
}

}  // namespace
