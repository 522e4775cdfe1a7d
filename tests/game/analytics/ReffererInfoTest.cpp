// Install-referrer attribution, counters and offers of the player's record.

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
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

// One referrer text with what must be read from it. For src and playerId, nullopt means that the
// parameter is absent, while an empty string means that it is there without a value; the table
// below uses both.
struct ReferrerCase {
    const char* text;
    std::optional<std::string> src;
    std::optional<std::string> playerId;
    bool offerwall;
    // The properties and user id reported, in order ("name=value", "id=value").
    std::vector<std::string> reported;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// ReferrerCase. Failures then show the referrer text instead of raw bytes.
void PrintTo(const ReferrerCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

// A plain struct that each test creates as a local, because the parameterised suites already have
// their own base class. ReffererInfo is not handed the manager: it reports through the static
// functions, so this object has to exist before parse() is called.
struct ReportingFixture {
    ReportingFixture() {
        engine::log::setConsoleEnabled(false);
        backend.setDependencyStatus(platform::DependencyStatus::Available);
    }
    // Events are left out here and counted by installEvents(), so properties and user id can be
    // compared as one ordered list.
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
    // Declared after the engine and backend it is built from. Its callback returns no profile, so
    // the level and counters of a player add nothing to the reported properties.
    FirebaseAnalyticsManager analytics{backend, engine.mainThread(), [] { return nullptr; }};
};

class ReferrerParse : public ::testing::TestWithParam<ReferrerCase> {};

}  // namespace

TEST_P(ReferrerParse, ReadsTheTextAndAttributesOnlyOfferwallInstalls) {
    const ReferrerCase& c = GetParam();
    ReportingFixture f;
    ReffererInfo info;
    info.parse(c.text);
    // The query keeps the text as it came, escapes included; only the single values are decoded.
    EXPECT_EQ(info.query, std::optional<std::string>(c.text));
    EXPECT_EQ(info.src, c.src);
    EXPECT_EQ(info.player_id, c.playerId);
    EXPECT_EQ(info.isOfferwall(), c.offerwall);
    EXPECT_EQ(f.reported(), c.reported);
    EXPECT_EQ(f.installEvents(), c.offerwall ? 1 : 0);
}

// Text is split before it is decoded: in "P%2B7+x%26y" the escape %2B becomes a plus, the bare
// plus a space and %26 an ampersand that no longer separates, giving "P+7 x&y". A repeated name is
// joined with a comma, as in "a,b". The id comes first, then the parameters in the order of the
// text. The match on "offerwall" is case-sensitive and made on the decoded value, so "offer%77all"
// counts.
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
        ReferrerCase{"src=offerwall", "offerwall", std::nullopt, true, {"src=offerwall"}},
        // An empty identifier is no identifier: the service would take it for a real one.
        ReferrerCase{"src=offerwall&player_id=", "offerwall", "", true, {"src=offerwall", "player_id="}},
        ReferrerCase{"src=offerwall&player_id", "offerwall", "", true, {"src=offerwall", "player_id="}}));

// Referrers whose bytes, or whose decoded values, are not UTF-8: everything kept and reported is valid
// text, each ill-formed sequence replaced by U+FFFD.
struct Utf8Case {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must differ between cases.
    const char* name;
    std::string text;
    // What is kept of the text: raw bad bytes are replaced, while escapes stay as written because
    // they are plain ASCII.
    std::string query;
    std::string playerId;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class ReferrerNotUtf8 : public ::testing::TestWithParam<Utf8Case> {};

// Repair is needed at two points: in the raw text, and again after decoding, since a valid text
// such as "%E9" can decode to an invalid byte.
TEST_P(ReferrerNotUtf8, KeepsAndReportsOnlyValidText) {
    const Utf8Case& c = GetParam();
    ReportingFixture f;
    ReffererInfo info;
    info.parse(c.text);
    EXPECT_EQ(info.query, c.query);
    EXPECT_EQ(info.src, "offerwall");
    EXPECT_EQ(info.player_id, c.playerId);
    EXPECT_EQ(f.reported(), (std::vector<std::string>{"id=" + c.playerId, "src=offerwall", "player_id=" + c.playerId}));
    // The JSON library's dump() throws on a string that is not UTF-8, so one bad byte in this
    // record would stop the whole profile from being written.
    EXPECT_NO_THROW((void)nlohmann::ordered_json(info).dump()) << "the profile's writer takes the record as it is";
}

// A macro and not a constant, because only literals standing side by side are joined by the
// compiler, as in "Ren" U_FFFD.
#define U_FFFD "\xEF\xBF\xBD"
// The number of replacements follows where a sequence breaks. FF and FE can start nothing, so each
// gives one. C0 is never a valid lead byte, so C0 AF gives two. E2 82 is a correct beginning cut
// short and gives one. After ED the byte A0 is not allowed, so ED A0 80 gives three.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReferrerNotUtf8,
    ::testing::Values(
        Utf8Case{"Latin1Escape", "src=offerwall&player_id=Ren%E9", "src=offerwall&player_id=Ren%E9", "Ren" U_FFFD},
        Utf8Case{"Utf16ByteOrderMark", "src=offerwall&player_id=%FF%FE", "src=offerwall&player_id=%FF%FE",
                 U_FFFD U_FFFD},
        Utf8Case{"RawBytes", "src=offerwall&player_id=Ren\xE9", "src=offerwall&player_id=Ren" U_FFFD, "Ren" U_FFFD},
        Utf8Case{"OverlongEscape", "src=offerwall&player_id=%C0%AFx", "src=offerwall&player_id=%C0%AFx",
                 U_FFFD U_FFFD "x"},
        Utf8Case{"TruncatedEscape", "src=offerwall&player_id=%E2%82", "src=offerwall&player_id=%E2%82", U_FFFD},
        Utf8Case{"SurrogateEscape", "src=offerwall&player_id=%ED%A0%80", "src=offerwall&player_id=%ED%A0%80",
                 U_FFFD U_FFFD U_FFFD},
        Utf8Case{"ValidMultibyteEscape", "src=offerwall&player_id=Ren%C3%A9%F0%9F%9B%AC",
                 "src=offerwall&player_id=Ren%C3%A9%F0%9F%9B%AC", "Ren\xC3\xA9\xF0\x9F\x9B\xAC"},
        Utf8Case{"ValidMultibyteRaw", "src=offerwall&player_id=\xD0\x9A\xE2\x82\xAC",
                 "src=offerwall&player_id=\xD0\x9A\xE2\x82\xAC", "\xD0\x9A\xE2\x82\xAC"}),
    [](const ::testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });
#undef U_FFFD

TEST(ReffererInfo, EmptyReferrerLeavesTheRecordAsItWas) {
    ReportingFixture f;
    ReffererInfo info;
    info.src = "offerwall";
    info.query = "src=offerwall";
    // A full copy, so the comparison after parse() covers every field that equality looks at, not
    // just the two set here.
    const ReffererInfo before = info;
    info.parse("");
    EXPECT_EQ(info, before);
    EXPECT_TRUE(f.backend.calls().empty());
}

TEST(ReffererInfo, ReturningOfferwallPlayerIsReportedAgainWithoutAnInstallEvent) {
    ReportingFixture f;
    ReffererInfo info;
    info.parse("src=offerwall&player_id=P");
    // Drops what the first parse reported, including its install event, so the checks below see
    // only the repeated report.
    f.backend.clear();
    info.setUserProperties();
    EXPECT_EQ(f.reported(), (std::vector<std::string>{"id=P", "src=offerwall", "player_id=P"}));
    EXPECT_EQ(f.installEvents(), 0);

    // A record not attributed to the offerwall must stay silent here too, even though it has been
    // parsed.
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
    // Names are compared with case, so this starts a third entry instead of raising the first to
    // 3.
    info.AddParametr("totallevelwon");
    EXPECT_EQ(info.analyticsParametrs,
              (std::vector<AnalyticsParametr>{{"TotalLevelWon", 2}, {"TotalLevelSeen", 1}, {"totallevelwon", 1}}));
    // A counter never raised has no entry and gives a null pointer, which callers must check
    // before reading count.
    EXPECT_EQ(info.getAnalyticsParametr("TotalLevelSkip"), nullptr);
}

TEST(ReffererInfo, OffersAreNumberedInOrderWhateverBecameOfTheEarlierOnes) {
    ReffererInfo info;
    // The reference points into the record's own list, which is why the status set through it
    // appears in offerInform. The list is a vector, so the next createOffer() may move its
    // elements; the reference is not used after that.
    OfferInformation& first = info.createOffer();
    EXPECT_EQ(first.getOfferName(), "zumlo_1");
    EXPECT_EQ(first.status, "create");
    first.status = "error";
    EXPECT_EQ(info.createOffer().getOfferName(), "zumlo_2");
    EXPECT_EQ(info.offerInform, (std::vector<OfferInformation>{{1, "error"}, {2, "create"}}));
}

TEST(ReffererInfo, ACounterStopsAtTheLargest32BitValue) {
    ReffererInfo info;
    // Starts one below the limit: the first increment reaches 2147483647 and the next two must
    // leave it there. Going further would overflow a signed integer, which is undefined in C++.
    info.analyticsParametrs.emplace_back("TotalLevelSeen", std::numeric_limits<std::int32_t>::max() - 1);
    info.AddParametr("TotalLevelSeen");
    info.AddParametr("TotalLevelSeen");
    info.AddParametr("TotalLevelSeen");
    EXPECT_EQ(info.getAnalyticsParametr("TotalLevelSeen")->count, std::numeric_limits<std::int32_t>::max());
}
