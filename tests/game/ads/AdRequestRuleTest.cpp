// The consent preference "npa" and the requests of every format.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "engine/io/Preferences.h"
#include "game/ads/AdRequestBuilder.h"
#include "game/ads/AdTestSupport.h"
#include "game/ads/AdsAppOpen.h"
#include "game/ads/AdsNative.h"
#include "game/ads/BannerAdMob.h"
#include "game/ads/RequestInterstitial.h"
#include "game/ads/RewardAdShow.h"

using namespace ad_test;

namespace {

// An empty stored means the key is never written, which is a separate case from a stored 0.
struct NpaCase {
    std::optional<int> stored;
    bool nonPersonalised;
};

void PrintTo(const NpaCase& c, std::ostream* os) {
    *os << (c.stored ? std::to_string(*c.stored) : std::string("unset"));
}

class NpaRule : public ::testing::TestWithParam<NpaCase> {};

}  // namespace

TEST_P(NpaRule, EveryFormatsRequestCarriesTheExtraOnlyAfterOk) {
    AdHarness h;
    if (GetParam().stored) h.engine.preferences().setInt("npa", *GetParam().stored);
    RewardAdShow reward(h.env);
    RequestInterstitial inter(h.env);
    AdsAppOpen open(h.env);
    BannerAdMob banner(h.env);
    AdsNative native(h.env);
    // Each format is loaded through its own class, so one that builds its request without the
    // consent rule is caught.
    reward.LoadAd();
    inter.LoadAd();
    open.init();
    banner.loadBanner();
    native.LoadAd();
    h.frames(2);

    const platform::AdRequest expected =
        GetParam().nonPersonalised ? platform::AdRequest{{{"npa", "1"}}} : platform::AdRequest{};
    const auto requests = h.network.requests();
    // Comes before the loop so that a format that sent nothing fails instead of being skipped.
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& r : requests) EXPECT_EQ(r.request, expected) << platform::toString(r.format);
}

// The value 2 shows that the rule is equality with 1, not any positive number.
INSTANTIATE_TEST_SUITE_P(Answers, NpaRule,
                         ::testing::Values(NpaCase{std::nullopt, false}, NpaCase{0, false}, NpaCase{-1, false},
                                           NpaCase{1, true}, NpaCase{2, false}));

TEST(AdConsent, TheAnswerSurvivesARestart) {
    Scratch scratch;
    const auto file = scratch.path() / "prefs.json";
    {
        // Each block has its own Preferences on the same file; the first is gone before the second
        // opens, so the answer must come from disk.
        engine::Preferences prefs(file);
        EXPECT_EQ(AdConsent::stored(prefs), AdConsent::kNotAsked);
        AdConsent::storeOk(prefs);
    }
    {
        engine::Preferences prefs(file);
        EXPECT_EQ(CreateAdRequest(prefs).extras, (std::map<std::string, std::string>{{"npa", "1"}}));
        // Refusing replaces the stored 1 with -1, and the next request built from the same
        // preferences drops the extra without a restart.
        AdConsent::storeNo(prefs);
        EXPECT_EQ(prefs.getInt("npa"), -1);
        EXPECT_TRUE(CreateAdRequest(prefs).extras.empty());
    }
}
