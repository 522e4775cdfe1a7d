// The offer at the end of the game, end to end: a new install from the partner's offerwall plays the ten
// levels, taps the offer window, and the postback reaches a real server on the loopback interface. The
// game, the HTTP client's worker and the server each run on a thread of their own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "app/sim/Simulator.h"
#include "platform/http/LocalHttpServer.h"

namespace {

constexpr const char* kOfferwallReferrer = "src=offerwall&player_id=P1";

class SimPostbackThreadedTest : public simtest::SimDataDirTest {
protected:
    [[nodiscard]] sim::SimOptions offerwallRun(const testhttp::LocalHttpServer& server) const {
        sim::SimOptions o = options(10);
        o.referrer = kOfferwallReferrer;
        o.postbackUrl = server.url();
        o.json = true;
        return o;
    }
};

// The last windows the simulator answered, most recent last.
std::vector<std::string> lastTapped(const sim::RunReport& report, std::size_t n) {
    const std::size_t from = report.tapped.size() > n ? report.tapped.size() - n : 0;
    return {report.tapped.begin() + static_cast<std::ptrdiff_t>(from), report.tapped.end()};
}

}  // namespace

TEST_F(SimPostbackThreadedTest, TenLevelsFromTheOfferwallEndWithOnePostbackAndTheNoMoreLevelsWindow) {
    testhttp::LocalHttpServer server;
    const sim::RunReport report = sim::runSimulation(offerwallRun(server));
    ASSERT_TRUE(report.completed) << report.failure;

    ASSERT_EQ(report.levels.size(), 10u) << sim::toText(report);
    for (const sim::LevelResult& r : report.levels) EXPECT_TRUE(r.win) << sim::toText(report);
    ASSERT_FALSE(report.tapped.empty());
    EXPECT_EQ(report.tapped.front(), "AdsRequest") << "a new player is asked for consent first";
    EXPECT_EQ(lastTapped(report, 2), (std::vector<std::string>{"AreaComplete", "OfferNoMoreLevels"}));
    EXPECT_EQ(report.waitingAt, "NoMoreLevels");
    EXPECT_EQ(report.profileLevelEnd, 11);

    const std::vector<testhttp::LocalHttpServer::Hit> hits = server.hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, "/postback/kestrel");
    auto param = [&](const char* name) {
        auto it = hits[0].params.find(name);
        return it == hits[0].params.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(param("playerId"), "P1");
    EXPECT_EQ(param("offerId"), "zumlo_1");
    EXPECT_EQ(report.postbacksSent, 1);
    EXPECT_EQ(report.partnerLaunches, 1) << "the offer window asks for the partner application once";

    EXPECT_EQ(analyticsEvents("install_event"), 1);
    EXPECT_EQ(analyticsEvents("OfferPayComplete"), 1);
    EXPECT_EQ(analyticsEvents("OfferPayError"), 0);
}

// The retries wait on the game's clock while the "Loader" is up: the simulator must play them out, and
// never tap the offer again while the first report is still going.
TEST_F(SimPostbackThreadedTest, AFailingServerGetsThreeAttemptsAndTheGameStillReachesNoMoreLevels) {
    testhttp::LocalHttpServer server(
        [](const httplib::Request&, httplib::Response& response, int) { response.status = 500; });
    const sim::RunReport report = sim::runSimulation(offerwallRun(server));
    ASSERT_TRUE(report.completed) << report.failure;
    EXPECT_EQ(report.waitingAt, "NoMoreLevels");

    const std::vector<testhttp::LocalHttpServer::Hit> hits = server.hits();
    ASSERT_EQ(hits.size(), 3u);
    std::set<std::string> transactions;
    for (const testhttp::LocalHttpServer::Hit& hit : hits) {
        auto it = hit.params.find("transactionId");
        ASSERT_NE(it, hit.params.end());
        transactions.insert(it->second);
    }
    EXPECT_EQ(transactions.size(), 3u) << "every attempt has a transaction of its own";
    EXPECT_EQ(analyticsEvents("OfferPayComplete"), 0);
    EXPECT_EQ(analyticsEvents("OfferPayError"), 1);
}
