// The ad manager's start, its fall-backs when the network or the units are missing, the advertising
// identifier and the partner launch.

#include <gtest/gtest.h>

#include "engine/io/Log.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdTestSupport.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/launcher/ScriptedAppLauncher.h"

using namespace ad_test;
using platform::AdFormat;
using Names = std::vector<std::string>;

namespace {

// ads is declared after the harness, the identifier source and the launcher it is built with, so
// it is destroyed before them.
struct AdManagerFixture : ::testing::Test {
    AdHarness h;
    platform::ScriptedAdvertisingId ids{{"id-from-device", true, {}}};
    platform::ScriptedAppLauncher launcher;
    std::unique_ptr<AdManager> ads;
    Calls calls;

    // Tests call this themselves because some must first hold back the network or drop the ad
    // units. The listener is added before init, so the ready signal cannot be missed.
    AdManager& make() {
        ads = std::make_unique<AdManager>(h.env, ids, launcher, "com.example.partner");
        ads->OnInit().add(calls.listener("ready"));
        return *ads;
    }
};

}  // namespace

TEST_F(AdManagerFixture, StartsAfterTheNetworkThenAtTheEndOfAFrame) {
    // Holds the network's start open until completeInitialise, which lets the test look at the
    // time in between.
    h.network.setInitialiseCompletes(false);
    AdManager& m = make();
    engine::ScopedLogCapture log;
    m.init();
    EXPECT_EQ(log->count("Ads init start"), 1);
    h.frames(3);
    EXPECT_TRUE(calls.list.empty()) << "nothing before the network has started";

    h.network.completeInitialise();
    // The network's answer alone does not signal readiness; a frame has to run first.
    EXPECT_TRUE(calls.list.empty());
    h.frames();
    EXPECT_EQ(calls.list, Names{"ready"});
    EXPECT_EQ(m.advertisingID, "id-from-device");
    EXPECT_EQ(log->count("advertisingID id-from-device"), 1);
    EXPECT_TRUE(m.networkOn());
    h.frames();
    // The app-open and native loads were asked for in the start routine; interstitial, rewarded and banner
    // wait for the level scene.
    EXPECT_EQ(h.network.requests(AdFormat::AppOpen).size(), 1u);
    EXPECT_EQ(h.network.requests(AdFormat::Native).size(), 1u);
    EXPECT_EQ(h.network.requests().size(), 2u);
    // A second init must not start the network again.
    m.init();
    EXPECT_EQ(h.network.initialiseCalls(), 1);
}

TEST_F(AdManagerFixture, NetworkSilentForTenSecondsMeansNoAdsButReadiness) {
    h.network.setInitialiseCompletes(false);
    AdManager& m = make();
    m.init();
    h.engine.setTimeScale(0.0f);  // the time-out runs in real time
    // 99 ticks of 0.1 s make 9.9 s, just short of the ten-second limit; the frames after the check
    // carry the clock past it.
    for (int i = 0; i < 99; ++i) h.engine.tick(0.1);
    EXPECT_TRUE(calls.list.empty());
    h.frames(10);
    EXPECT_EQ(calls.list, Names{"ready"});
    EXPECT_FALSE(m.networkOn());

    // With no network, show still has to answer through onErrorAd, so that whoever waits for the
    // ad can go on.
    Calls errors;
    m.reward.onErrorAd.add(errors.listener("reward"));
    m.requestInterstitial.onErrorAd.add(errors.listener("inter"));
    m.preLoadAd();
    m.LoadBanner();
    h.frames(2);
    m.reward.show();
    m.requestInterstitial.show();
    EXPECT_EQ(errors.list, (Names{"reward", "inter"}));
    EXPECT_EQ(m.GetNativeAd(), nullptr);

    // The time-out has already settled the matter: a late start must neither signal again nor
    // release the loads asked for above.
    h.network.completeInitialise();  // too late
    h.frames(3);
    EXPECT_EQ(calls.list, Names{"ready"}) << "no second OnInit";
    EXPECT_TRUE(h.network.requests().empty());
}

TEST_F(AdManagerFixture, MissingAdUnitsStillSignalsWithoutStartingTheNetwork) {
    // The units are removed before the manager is made and started, so it never sees them.
    h.units.reset();
    AdManager& m = make();
    m.init();
    h.frames();
    EXPECT_EQ(calls.list, Names{"ready"});
    EXPECT_EQ(h.network.initialiseCalls(), 0);
    Calls errors;
    m.reward.onErrorAd.add(errors.listener("reward"));
    m.loadRewardAd();
    m.reward.show();
    EXPECT_EQ(errors.list, Names{"reward"});
}

TEST_F(AdManagerFixture, CheckAdidAsksOnlyWhileTheIdentifierIsUnknown) {
    AdManager& m = make();
    // Any identifier already held is enough: checkADID then leaves the source alone, as the count
    // of 0 shows.
    m.advertisingID = "known";
    m.checkADID();
    EXPECT_EQ(ids.requests(), 0);

    m.advertisingID.clear();
    ids.setResult({"later-id", true, {}}, platform::ScriptedAdvertisingId::Answer::OwnThread);
    engine::ScopedLogCapture log;
    m.checkADID();
    // Waits until the other thread has answered; otherwise the identifier might be empty only
    // because no answer had come yet.
    ids.waitForAnswers();
    EXPECT_TRUE(m.advertisingID.empty()) << "an answer from another thread is stored on the frame loop";
    h.frames();
    EXPECT_EQ(m.advertisingID, "later-id");
    EXPECT_EQ(log->count("advertisingID later-id"), 1);
}

TEST_F(AdManagerFixture, LaunchStartsAnInstalledPartnerOrOpensItsStorePage) {
    using Call = platform::ScriptedAppLauncher::Call;
    AdManager& m = make();
    engine::ScopedLogCapture log;
    // The partner is not marked as installed yet, so the launch by package is tried first and the
    // store page follows as the fall-back.
    m.launch();
    EXPECT_EQ(launcher.calls(),
              (std::vector<Call>{{Call::Kind::LaunchPackage, "com.example.partner"},
                                 {Call::Kind::OpenStoreUrl, "market://details?id=com.example.partner"}}));
    EXPECT_EQ(log->lines(), (Names{"START LAUNCH", "OPEN URL"}));

    // Drops the recorded calls, so the list checked below holds the second launch alone, with no
    // store page after it.
    launcher.clear();
    launcher.setInstalled("com.example.partner");
    m.launch();
    EXPECT_EQ(launcher.calls(), (std::vector<Call>{{Call::Kind::LaunchPackage, "com.example.partner"}}));
    EXPECT_EQ(log->count("OPEN INTENT"), 1);
}

TEST_F(AdManagerFixture, NativeAdIsAskedForWhenNoneIsLoaded) {
    AdManager& m = make();
    // init is not called here, so the single native request comes from this call: it returns null
    // at once, and the ad is there two frames later.
    EXPECT_EQ(m.GetNativeAd(), nullptr);
    h.frames(2);
    EXPECT_EQ(h.network.requests(AdFormat::Native).size(), 1u);
    EXPECT_NE(m.GetNativeAd(), nullptr);
    m.RemoveBanner();  // no banner: nothing happens
    EXPECT_TRUE(h.network.banners().empty());
}
