// Banner and native controllers against the scripted network.

#include <gtest/gtest.h>

#include "engine/io/Log.h"
#include "game/ads/AdTestSupport.h"
#include "game/ads/AdsNative.h"
#include "game/ads/BannerAdMob.h"
#include "game/analytics/AnalyticsParametr.h"

using namespace ad_test;
using platform::AdFormat;
using platform::ScriptedLoad;
using Names = std::vector<std::string>;

// A second loadBanner() while a view exists does nothing; after Remove() the next call makes a new
// view.
TEST(BannerAdMob, OneBottomFullWidthBannerUntilRemoved) {
    AdHarness h;
    BannerAdMob banner(h.env);
    banner.loadBanner();
    banner.loadBanner();
    ASSERT_EQ(h.network.banners().size(), 1u);
    const auto& view = *h.network.banners()[0];
    EXPECT_EQ(view.adUnit(), "unit-banner");
    EXPECT_EQ(view.position(), platform::BannerPosition::Bottom);
    EXPECT_EQ(view.size(), platform::BannerSize::FullWidthAdaptive);
    EXPECT_EQ(h.eventNames(), Names{"LoadBannerAd"}) << "requested at once, on the caller's thread";

    banner.Remove();
    // Accepts either outcome, a network that drops the view from its list or one that keeps it
    // marked as destroyed. The reference taken above is not used from here on.
    EXPECT_TRUE(h.network.banners().empty() || h.network.banners()[0]->isDestroyed());
    EXPECT_FALSE(banner.bannerView);
    banner.Remove();  // nothing left to remove
    banner.loadBanner();
    EXPECT_TRUE(banner.bannerView);
    // Four calls touched the banner but two requests went out: the first load and the one after
    // removal. The repeated load added none.
    EXPECT_EQ(h.network.requests(AdFormat::Banner).size(), 2u);
}

TEST(BannerAdMob, EveryFilledRefreshCountsAsShown) {
    AdHarness h;
    BannerAdMob banner(h.env);
    banner.loadBanner();
    // These refreshes come from the network side, with no further loadBanner() call.
    for (int i = 0; i < 3; ++i) h.network.banners()[0]->refresh();
    EXPECT_EQ(h.counter(AnalyticsParametr::TotalBannerAdsShown), 0) << "counted on the frame loop";
    h.frames();
    // The first fill plus three refreshes makes 4.
    EXPECT_EQ(h.counter(AnalyticsParametr::TotalBannerAdsShown), 4);
    // One "LoadBannerAd" against four successes: the controller logs its own request once, while
    // each fill is logged separately.
    EXPECT_EQ(h.eventNames(), (Names{"LoadBannerAd", "SuccessLoadBannerAd", "SuccessLoadBannerAd",
                                     "SuccessLoadBannerAd", "SuccessLoadBannerAd"}));
}

TEST(BannerAdMob, FailureClickAndReturnAreLogged) {
    AdHarness h;
    // The outcome has to be scripted before loadBanner(), which sends its request at once.
    h.network.scriptLoad(AdFormat::Banner, ScriptedLoad::fail(3, "No fill"));
    BannerAdMob banner(h.env);
    engine::ScopedLogCapture log;
    banner.loadBanner();
    h.network.banners()[0]->click();
    h.network.banners()[0]->returnFromAd();
    // One frame hands over the failure, the click and the return together, in the order in which
    // they were raised.
    h.frames();
    EXPECT_EQ(log->count("BannerFailedLoad: 3 No fill"), 1);
    EXPECT_EQ(h.eventNames(), (Names{"LoadBannerAd", "FailedLoadBannerAd", "ClickedBannerAd", "ReturnedBannerAd"}));
    EXPECT_EQ(h.paramsOf("FailedLoadBannerAd"), unitError("unit-banner", 3, "No fill"));
    EXPECT_EQ(h.paramsOf("ClickedBannerAd"), unit("unit-banner"));
    EXPECT_TRUE(banner.bannerView) << "the view stays for the network's own refresh";
}

namespace {
// Declares the harness before the controller, because native is built from h.env and has to be
// destroyed first. The address of token serves as the listener's identity, and delivered keeps
// null results as well, so a failed load can be counted.
struct NativeFixture : ::testing::Test {
    AdHarness h;
    AdsNative native{h.env};
    std::vector<AdsNative::NativeAdPtr> delivered;
    int token = 0;
    void SetUp() override {
        native.OnLoadedNativeAd.add(Delegate<AdsNative::NativeAdPtr>::fromCallable(
            &token, [this](AdsNative::NativeAdPtr ad) { delivered.push_back(ad); }));
    }
};
}  // namespace

TEST_F(NativeFixture, ShowAdAfterALoadReturnsItWithoutLoadingAgain) {
    EXPECT_EQ(native.ShowAd(), nullptr) << "nothing loaded yet: none, and a load starts";
    h.frames(2);
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_TRUE(delivered[0]);
    EXPECT_EQ(delivered[0]->headline(), "Pelican Post");
    // The same pointer that the listener received: the controller keeps the loaded ad and hands it
    // out again.
    EXPECT_EQ(native.ShowAd(), delivered[0]);
    // Further frames give an unwanted second load the time to show up in the request count below.
    h.frames(2);
    EXPECT_EQ(h.network.requests(AdFormat::Native).size(), 1u);
    EXPECT_EQ(h.eventNames(), (Names{"LoadNativeAd", "SuccessLoadNativeAd"}));
    EXPECT_EQ(h.paramsOf("SuccessLoadNativeAd"), unit("unit-native"));
}

TEST_F(NativeFixture, FailedLoadDeliversNoneOnceAndTheNextAskLoadsAgain) {
    h.network.scriptLoad(AdFormat::Native, ScriptedLoad::fail(3, "No fill"));
    engine::ScopedLogCapture log;
    native.LoadAd();
    h.frames(3);
    // Exactly one null entry after three frames: listeners learn of the failure through an empty
    // ad, and hear of it once.
    EXPECT_EQ(delivered, std::vector<AdsNative::NativeAdPtr>{nullptr});
    EXPECT_EQ(log->count("Ad Loader fail event received with message: No fill"), 1);
    EXPECT_EQ(h.paramsOf("FailedLoadNativeAd"), unitError("unit-native", 3, "No fill"));
    // No ad is held after the failure, so this call returns null and also starts a new load. The
    // scripted failure was used up by the first request, so this second one is filled.
    EXPECT_EQ(native.ShowAd(), nullptr);
    h.frames(2);
    EXPECT_EQ(h.network.requests(AdFormat::Native).size(), 2u);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered[1]);
}

TEST_F(NativeFixture, WithoutAdUnitsTheLoadEndsWithNoneOnTheNextFrame) {
    // From here env.adUnits returns null, so there is no unit to request with.
    h.units.reset();
    native.LoadAd();
    // Even this early end is not reported from inside LoadAd(); the caller gets control back first
    // and the null arrives with the frame.
    EXPECT_TRUE(delivered.empty());
    h.frames();
    EXPECT_EQ(delivered, std::vector<AdsNative::NativeAdPtr>{nullptr});
}
