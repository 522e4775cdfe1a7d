// The collector's protocol: events, user properties and request bodies within its limits, each cut or
// left-out thing named in the log, and never a body the collector would refuse.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/io/Utf8.h"
#include "platform/analytics/MeasurementProtocol.h"

using platform::AnalyticsParam;
using platform::MeasurementProtocol;
using platform::QueuedEvent;
using platform::QueueWindow;

namespace {

// The request test expects this id back unchanged as app_instance_id.
constexpr const char* kInstance = "0123456789abcdef0123456789abcdef";
// A fixed time in microseconds, so event ages are exact and the 72-hour edge can be tested one
// microsecond to either side.
constexpr std::int64_t kNow = 1'800'000'000'000'000;

// Counts pieces, not bytes: repeat("\xC3\xA9", 100) is 100 characters in 200 bytes, which is how
// the tests tell a character limit from a byte limit.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A left-out event becomes JSON null, which equals no expected object, so a comparison fails
// instead of reading an empty optional.
nlohmann::json paramsOf(const std::optional<MeasurementProtocol::Event>& event) {
    return event ? nlohmann::json::parse(event->params) : nlohmann::json();
}

TEST(MeasurementProtocolEvent, TextStaysTextIntegersStayNumbersAndARepeatedNameKeepsItsLastValue) {
    // UnitID is given twice and must come out once with the later value. 1 << 40 does not fit in
    // 32 bits, so a narrowed integer would show, and the text "7" must not turn into a number.
    const auto event = MeasurementProtocol::event(
        "FailedLoadBannerAd", {AnalyticsParam::text("UnitID", "house/banner"), AnalyticsParam::integer("level", 3),
                               AnalyticsParam::integer("ErrorCodeAd", std::int64_t{1} << 40),
                               AnalyticsParam::text("UnitID", "house/banner-2"), AnalyticsParam::text("n", "7")});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, "FailedLoadBannerAd");
    const nlohmann::json params = paramsOf(event);
    EXPECT_EQ(params,
              (nlohmann::json{
                  {"UnitID", "house/banner-2"}, {"level", 3}, {"ErrorCodeAd", std::int64_t{1} << 40}, {"n", "7"}}));
    // The comparison above treats 3 and 3.0 as equal, so the integer type needs a check of its
    // own.
    EXPECT_TRUE(params["level"].is_number_integer());
    EXPECT_TRUE(params["n"].is_string());
}

// One call of event(): the parameters given, the params object that must come out, and what the
// log must say about it.
struct ParamCase {
    std::string label;
    std::vector<AnalyticsParam> params;
    nlohmann::json expected;
    std::vector<std::string> logged;  // fragments of the log lines, in order; empty: nothing logged
};

TEST(MeasurementProtocolEvent, ParametersOverALimitAreCutOrLeftOutWithALineNamingThem) {
    const std::string e100 = repeat("\xC3\xA9", 100);  // é: two bytes, one character
    const std::string name40 = repeat("p", 40), name41 = repeat("q", 41);
    std::vector<AnalyticsParam> thirty;
    nlohmann::json firstTwentyFive = nlohmann::json::object();
    // The names run from p100 to p129, equally wide, so alphabetical order is also the order
    // given. The first 25 end at p124, and the log must name p125 to p129.
    for (int i = 0; i < 30; ++i) {
        const std::string name = "p" + std::to_string(100 + i);
        thirty.push_back(AnalyticsParam::integer(name, i));
        if (i < 25) firstTwentyFive[name] = i;
    }
    // The 101-character text is 201 bytes long, so a cut at 100 bytes would keep 50 characters and
    // fail. In the last case the literals are split because b is a hex digit and would otherwise
    // join the \xFF escape; the bad byte must come back as U+FFFD, with nothing logged.
    const std::vector<ParamCase> cases = {
        {"100 characters are within the limit", {AnalyticsParam::text("v", e100)}, {{"v", e100}}, {}},
        {"101 characters are cut to 100, by characters not bytes",
         {AnalyticsParam::text("v", e100 + "x")},
         {{"v", e100}},
         {"event \"E\": parameter \"v\" cut to 100 characters"}},
        {"a name of 40 characters is kept", {AnalyticsParam::integer(name40, 1)}, {{name40, 1}}, {}},
        {"a name of 41 characters is left out",
         {AnalyticsParam::integer(name41, 1), AnalyticsParam::integer("kept", 2)},
         {{"kept", 2}},
         {"event \"E\": parameter \"" + name41 + "\" left out"}},
        {"an empty name is left out",
         {AnalyticsParam::integer("", 1)},
         nlohmann::json::object(),
         {"parameter \"\" left out"}},
        {"past 25 parameters the rest are left out",
         thirty,
         firstTwentyFive,
         {"event \"E\": 5 parameters past the first 25 left out: \"p125\", \"p126\", \"p127\", \"p128\", \"p129\""}},
        {"text that is not UTF-8 is mended",
         {AnalyticsParam::text("v",
                               "a\xFF"
                               "b")},
         {{"v",
           "a\xEF\xBF\xBD"
           "b"}},
         {}},
    };
    for (const ParamCase& c : cases) {
        // A new capture for each case, so the line count below belongs to this case alone.
        engine::ScopedLogCapture log;
        const auto event = MeasurementProtocol::event("E", c.params);
        ASSERT_TRUE(event) << c.label;
        EXPECT_EQ(paramsOf(event), c.expected) << c.label;
        const std::vector<std::string> lines = log->lines();
        // Must stop the test on a mismatch, because the loop below indexes the expected fragments
        // by log line.
        ASSERT_EQ(lines.size(), c.logged.size()) << c.label;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(c.logged[i]), std::string::npos) << c.label << ": " << lines[i];
    }
}

TEST(MeasurementProtocolEvent, AnEventWhoseNameIsEmptyOrLongerThan40IsLeftOutWithALine) {
    for (const std::string& name : {std::string(), repeat("N", 41)}) {
        engine::ScopedLogCapture log;
        EXPECT_FALSE(MeasurementProtocol::event(name, {}));
        EXPECT_EQ(log->lines().size(), 1u) << name;
    }
    // The longest name still accepted; together with 41 above it pins the limit from both sides.
    EXPECT_TRUE(MeasurementProtocol::event(repeat("N", 40), {}));
}

TEST(MeasurementProtocolUserProperty, NamesPast24AreLeftOutAndValuesPast36Cut) {
    engine::ScopedLogCapture log;
    EXPECT_FALSE(MeasurementProtocol::userProperty(repeat("n", 25), "1"));
    EXPECT_TRUE(log->contains("user property \"" + repeat("n", 25) + "\" left out"));
    // The name is exactly at its limit and the value one character over: 37 characters in 74 bytes
    // must become 36 characters in 72 bytes.
    const auto kept = MeasurementProtocol::userProperty(repeat("n", 24), repeat("\xC3\xA9", 37));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->second, repeat("\xC3\xA9", 36));
    EXPECT_TRUE(log->contains("user property \"" + repeat("n", 24) + "\" cut to 36 characters"));
}

// Builds a queue whose sequence numbers start at 10, so a sequence number cannot be mistaken for
// an index. Event 1 has number 11, the name E1 and the time kNow - 999. The params are JSON text
// already, as event() produces them.
QueueWindow windowOf(std::size_t events, const std::string& params = "{}") {
    QueueWindow w;
    for (std::size_t i = 0; i < events; ++i)
        w.events.push_back({static_cast<std::int64_t>(10 + i), "E" + std::to_string(i), params,
                            kNow - 1000 + static_cast<std::int64_t>(i)});
    return w;
}

TEST(MeasurementProtocolRequest, HasTheDocumentedShape) {
    QueueWindow w = windowOf(2, R"({"level":4,"UnitID":"u"})");
    w.state.userProperties = {{"CurrentLevel", "4"}, {"src", "offerwall"}};
    w.state.userId = "P1";
    const auto request = MeasurementProtocol::request(kInstance, w, kNow);
    EXPECT_EQ(request.events, 2u);
    // The sequence number of the last event taken, 10 + 1, not a count.
    EXPECT_EQ(request.through, 11);
    // ordered_json also compares the order of keys, so this test fixes the order of the body's
    // fields. It shows too that params keep their own order: sorting would put UnitID before
    // level.
    const nlohmann::ordered_json body = nlohmann::ordered_json::parse(request.body);
    const nlohmann::ordered_json expected = {
        {"app_instance_id", kInstance},
        {"user_id", "P1"},
        {"timestamp_micros", kNow},
        {"user_properties", {{"CurrentLevel", {{"value", "4"}}}, {"src", {{"value", "offerwall"}}}}},
        {"events",
         {{{"name", "E0"}, {"params", {{"level", 4}, {"UnitID", "u"}}}, {"timestamp_micros", kNow - 1000}},
          {{"name", "E1"}, {"params", {{"level", 4}, {"UnitID", "u"}}}, {"timestamp_micros", kNow - 999}}}}};
    EXPECT_EQ(body, expected);

    w.state.userId.clear();
    EXPECT_FALSE(nlohmann::json::parse(MeasurementProtocol::request(kInstance, w, kNow).body).contains("user_id"))
        << "no user id, no \"user_id\"";
}

TEST(MeasurementProtocolRequest, TakesAtMost25EventsAndAtMost25UserProperties) {
    QueueWindow w = windowOf(30);
    // Two digits in every name make alphabetical and numerical order agree: prop10 to prop34 are
    // sent, and prop35 to prop39 must be reported as left out.
    for (int i = 0; i < 30; ++i) w.state.userProperties["prop" + std::to_string(10 + i)] = "v";
    const auto request = MeasurementProtocol::request(kInstance, w, kNow);
    EXPECT_EQ(request.events, 25u);
    // Event 24 has sequence number 34; a higher answer would count events as handled that were not
    // in the body.
    EXPECT_EQ(request.through, w.events[24].seq) << "the other five wait for the next request";
    const nlohmann::json body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body["events"].size(), 25u);
    EXPECT_EQ(body["user_properties"].size(), 25u);
    EXPECT_EQ(request.leftOutProperties, (std::vector<std::string>{"prop35", "prop36", "prop37", "prop38", "prop39"}));
}

TEST(MeasurementProtocolRequest, ABodyStaysWithin130KBAndTheRestWaitsForTheNextRequest) {
    // Control characters are written as \u00XX: six bytes each, so 25 such events make some 400 KB.
    nlohmann::json params = nlohmann::json::object();
    // The text of one event's parameters takes 25 * 100 * 6 = 15,000 bytes, so about eight events
    // fit in a body.
    for (int i = 0; i < 25; ++i) params["param_" + std::to_string(i)] = std::string(100, '\x01');
    const QueueWindow w = windowOf(25, params.dump());
    const auto request = MeasurementProtocol::request(kInstance, w, kNow);
    EXPECT_LE(request.body.size(), MeasurementProtocol::kBodyBytes);
    // An empty request would also pass the size check, so at least one event must be in it; fewer
    // than 25 shows that the size limit, not the event limit, ended it.
    EXPECT_GT(request.events, 0u);
    EXPECT_LT(request.events, 25u);
    // Must name the last event in the body, since the events after it still have to be sent.
    EXPECT_EQ(request.through, w.events[request.events - 1].seq);
    const nlohmann::json body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body["events"].size(), request.events);
    // The parsed text is whole again, so the body was shortened by whole events and not inside
    // one.
    EXPECT_EQ(body["events"][0]["params"]["param_0"], std::string(100, '\x01'));
}

TEST(MeasurementProtocolRequest, EventsOlderThan72HoursAreLeftOutAndCounted) {
    // 259,200,000,000 microseconds, too large for 32 bits, hence the 64-bit first factor.
    constexpr std::int64_t kHours72 = std::int64_t{72} * 3600 * 1'000'000;
    QueueWindow w = windowOf(3);
    // One microsecond over the limit is stale, while exactly 72 hours, in the next event, is still
    // sent.
    w.events[0].timeMicros = kNow - kHours72 - 1;
    w.events[1].timeMicros = kNow - kHours72;
    const auto request = MeasurementProtocol::request(kInstance, w, kNow);
    EXPECT_EQ(request.stale, 1u);
    EXPECT_EQ(request.events, 2u);
    EXPECT_EQ(nlohmann::json::parse(request.body)["events"][0]["name"], "E1");

    // With no event left the body must be empty, yet through still reaches the last sequence
    // number, 12. Otherwise the same stale events would head every later window.
    w.events[1].timeMicros = w.events[2].timeMicros = kNow - kHours72 - 1;
    const auto allStale = MeasurementProtocol::request(kInstance, w, kNow);
    EXPECT_TRUE(allStale.body.empty()) << "nothing to send, and no empty request";
    EXPECT_EQ(allStale.stale, 3u);
    EXPECT_EQ(allStale.through, w.events[2].seq) << "they still leave the queue";
}

TEST(MeasurementProtocolUrl, PathQueryAndEncoding) {
    // The base's trailing slash must not be doubled. Unescaped, the & in the secret would start a
    // new query field; a space becomes %20, not a plus sign.
    EXPECT_EQ(MeasurementProtocol::collectUrl("https://c.example.com/", "1:23:android:ab", "a b&c"),
              "https://c.example.com/mp/collect?firebase_app_id=1%3A23%3Aandroid%3Aab&api_secret=a%20b%26c");
    // A base without a trailing slash gets one, and its port is kept.
    EXPECT_EQ(MeasurementProtocol::collectUrl("http://127.0.0.1:9", "x", "y"),
              "http://127.0.0.1:9/mp/collect?firebase_app_id=x&api_secret=y");
}

}  // namespace
