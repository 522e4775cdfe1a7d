// Install-referrer attribution, counters and offers of the player's record.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/analytics/ReffererInfo.h"
#include "platform/analytics/ScriptedAnalytics.h"

using platform::AnalyticsCall;
using Kind = platform::AnalyticsCall::Kind;

namespace {

struct ReferrerCase {
    const char* text;
    std::optional<std::string> src;
    std::optional<std::string> playerId;
    bool offerwall;
    // The properties and user id reported, in order ("name=value", "id=value").
    std::vector<std::string> reported;
};

void PrintTo(const ReferrerCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

struct ReportingFixture {
    ReportingFixture() {
        engine::log::setConsoleEnabled(false);
        backend.setDependencyStatus(platform::DependencyStatus::Available);
    }
    std::vector<std::string> reported() const {
        std::vector<std::string> out;
        for (const AnalyticsCall& c : backend.calls()) {
            if (c.kind == Kind::UserId) out.push_back("id=" + c.value);
            if (c.kind == Kind::UserProperty) out.push_back(c.name + "=" + c.value);
        }
        return out;
    }
    int installEvents() const {
        int n = 0;
        for (const auto& name : backend.eventNames()) n += name == "install_event" ? 1 : 0;
        return n;
    }
    engine::Engine engine;
    platform::ScriptedAnalytics backend;
    FirebaseAnalyticsManager analytics{backend, engine.mainThread(), [] { return nullptr; }};
};

class ReferrerParse : public ::testing::TestWithParam<ReferrerCase> {};

}  // namespace

TEST_P(ReferrerParse, ReadsTheTextAndAttributesOnlyOfferwallInstalls) {
    const ReferrerCase& c = GetParam();
    ReportingFixture f;
    ReffererInfo info;
    info.parse(c.text);
    EXPECT_EQ(info.query, std::optional<std::string>(c.text));
    EXPECT_EQ(info.src, c.src);
    EXPECT_EQ(info.player_id, c.playerId);
    EXPECT_EQ(info.isOfferwall(), c.offerwall);
    EXPECT_EQ(f.reported(), c.reported);
    EXPECT_EQ(f.installEvents(), c.offerwall ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReferrerParse,
    ::testing::Values(
        ReferrerCase{"src=offerwall&player_id=P", "offerwall", "P", true, {"id=P", "src=offerwall", "player_id=P"}},
        ReferrerCase{"src=offerwall&player_id=P%2B7+x%26y&sub=a&sub=b",
                     "offerwall",
                     "P+7 x&y",
                     true,
                     {"id=P+7 x&y", "src=offerwall", "player_id=P+7 x&y", "sub=a,b"}},
        ReferrerCase{"player_id=Q&src=offer%77all", "offerwall", "Q", true, {"id=Q", "player_id=Q", "src=offerwall"}},
        ReferrerCase{"src=Offerwall&player_id=P", "Offerwall", "P", false, {}},
        ReferrerCase{"utm_source=google-play&utm_medium=organic", std::nullopt, std::nullopt, false, {}},
        ReferrerCase{"src=offerwall", "offerwall", std::nullopt, true, {"src=offerwall"}}));

TEST(ReffererInfo, EmptyReferrerLeavesTheRecordAsItWas) {
    ReportingFixture f;
    ReffererInfo info;
    info.src = "offerwall";
    info.query = "src=offerwall";
    const ReffererInfo before = info;
    info.parse("");
    EXPECT_EQ(info, before);
    EXPECT_TRUE(f.backend.calls().empty());
}

TEST(ReffererInfo, ReturningOfferwallPlayerIsReportedAgainWithoutAnInstallEvent) {
    ReportingFixture f;
    ReffererInfo info;
    info.parse("src=offerwall&player_id=P");
    f.backend.clear();
    info.setUserProperties();
    EXPECT_EQ(f.reported(), (std::vector<std::string>{"id=P", "src=offerwall", "player_id=P"}));
    EXPECT_EQ(f.installEvents(), 0);

    ReffererInfo organic;
    organic.parse("utm_source=google-play");
    f.backend.clear();
    organic.setUserProperties();
    EXPECT_TRUE(f.backend.calls().empty());
}

TEST(ReffererInfo, CountersKeepOneEntryPerNameInOrderOfFirstIncrement) {
    ReffererInfo info;
    info.AddParametr("TotalLevelWon");
    info.AddParametr("TotalLevelSeen");
    info.AddParametr("TotalLevelWon");
    info.AddParametr("totallevelwon");
    EXPECT_EQ(info.analyticsParametrs,
              (std::vector<AnalyticsParametr>{{"TotalLevelWon", 2}, {"TotalLevelSeen", 1}, {"totallevelwon", 1}}));
    EXPECT_EQ(info.getAnalyticsParametr("TotalLevelSkip"), nullptr);
}

TEST(ReffererInfo, OffersAreNumberedInOrderWhateverBecameOfTheEarlierOnes) {
    ReffererInfo info;
    OfferInformation& first = info.createOffer();
    EXPECT_EQ(first.getOfferName(), "zumlo_1");
    EXPECT_EQ(first.status, "create");
    first.status = "error";
    EXPECT_EQ(info.createOffer().getOfferName(), "zumlo_2");
    EXPECT_EQ(info.offerInform, (std::vector<OfferInformation>{{1, "error"}, {2, "create"}}));
}
