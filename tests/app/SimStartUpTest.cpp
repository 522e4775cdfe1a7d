// The start-up flow as the simulator plays it: the consent window of a new player, answered as asked,
// and the app-open ad of a returning one, watched when the network fills and skipped when it does not.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "app/sim/Simulator.h"
#include "game/ads/AdRequestBuilder.h"

namespace {

class SimStartUpTest : public simtest::SimDataDirTest {};

}  // namespace

TEST_F(SimStartUpTest, TheNewPlayersConsentIsAnsweredAsAsked) {
    struct Case {
        sim::Consent consent;
        std::int32_t stored;
    };
    for (const Case& c :
         {Case{sim::Consent::Ok, AdConsent::kAcceptedOk}, Case{sim::Consent::No, AdConsent::kDeclined}}) {
        std::filesystem::remove_all(dataDir);
        sim::SimOptions o = options(0);
        o.consent = c.consent;
        const sim::RunReport report = sim::runSimulation(o);
        ASSERT_TRUE(report.completed) << report.failure;
        EXPECT_EQ(report.tapped, std::vector<std::string>{"AdsRequest"});
        EXPECT_EQ(report.waitingAt, "StartLevel");
        EXPECT_EQ(storedConsent(), c.stored);
    }
}

TEST_F(SimStartUpTest, AReturningPlayerSeesTheAppOpenAdOnlyWhenTheNetworkFills) {
    struct Case {
        sim::Ads ads;
        int watched;
    };
    for (const Case& c : {Case{sim::Ads::Fill, 1}, Case{sim::Ads::NoFill, 0}}) {
        std::filesystem::remove_all(dataDir);
        sim::SimOptions o = options(0);
        o.ads = c.ads;
        const sim::RunReport first = sim::runSimulation(o);
        ASSERT_TRUE(first.completed) << first.failure;
        EXPECT_EQ(first.adsWatched, 0) << "a new player gets the consent window, no app-open ad";

        const sim::RunReport again = sim::runSimulation(o);
        ASSERT_TRUE(again.completed) << again.failure;
        EXPECT_TRUE(again.tapped.empty()) << "no consent window the second time";
        EXPECT_EQ(again.adsWatched, c.watched);
        EXPECT_EQ(again.waitingAt, "StartLevel");
    }
}
