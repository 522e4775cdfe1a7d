// The collector backend over the real HTTP client against a local collector: what arrives and in which
// order, and what happens when the collector fails, refuses, stops answering or is not there at all.
// The game's thread, the sender, the HTTP worker and the server each run on a thread of their own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CollectorServer.h"
#include "engine/io/Log.h"
#include "platform/analytics/CollectorAnalytics.h"
#include "platform/analytics/MeasurementProtocol.h"
#include "platform/http/CurlHttpClient.h"

using platform::AnalyticsParam;
using platform::CollectorAnalytics;
using testcollector::CollectorServer;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Passed to each backend the fixture builds; the first test checks that it arrives with every
// event.
constexpr const char* kInstance = "00112233445566778899aabbccddeeff";

// Retries in milliseconds, so that a test sees several of them at once.
platform::CollectorTiming fastTiming() {
    platform::CollectorTiming t;
    // Waits between attempts lie between 20 and 100 ms, while the tests allow 20 seconds or more
    // for delivery. Fields not set here keep their defaults, and single tests change the time-out
    // or the drain time.
    t.firstRetry = 20ms;
    t.longestRetry = 100ms;
    t.requestTimeout = 2000ms;
    return t;
}

// Each test gets its own directory, and every backend made in it uses the same queue file. That
// lets a second backend, or one started after prefill, pick up what is already there.
class CollectorAnalyticsThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setConsoleEnabled(false);
        char pattern[] = "/tmp/kestrel-collector-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        engine::log::setConsoleEnabled(true);
    }
    std::unique_ptr<CollectorAnalytics> backend(const std::string& url,
                                                platform::CollectorTiming timing = fastTiming()) {
        // The backend owns its HTTP client, so destroying it ends the whole sending side and frees
        // the queue file for the next one.
        return std::make_unique<CollectorAnalytics>(
            platform::CollectorEndpoint{url, testcollector::kAppId, testcollector::kSecret}, kInstance,
            dir_ / "analytics-queue.sqlite", std::make_unique<platform::CurlHttpClient>("AnalyticsHttp"), timing);
    }
    // Numbered events ("n" = 0, 1, ...), with a user property that changes every seventh.
    static void logNumbered(CollectorAnalytics& analytics, int from, int count) {
        // Events 0 to 6 get level 1, 7 to 13 level 2 and so on. Setting an unchanged value is no
        // change, so a request can span all seven events of a level.
        for (int n = from; n < from + count; ++n) {
            analytics.setUserProperty("CurrentLevel", std::to_string(n / 7 + 1));
            analytics.logEvent("LevelStart", {AnalyticsParam::integer("n", n), AnalyticsParam::text("UnitID", "u")});
        }
    }
    // The same calls, written straight into the queue before any backend runs, so that the first
    // request finds them all there.
    void prefill(int from, int count) {
        // Closed again when the function returns, before a backend opens the same file.
        platform::AnalyticsQueue queue(dir_ / "analytics-queue.sqlite");
        for (int n = from; n < from + count; ++n) {
            queue.setUserProperty("CurrentLevel", std::to_string(n / 7 + 1),
                                  platform::MeasurementProtocol::nowMicros());
            queue.addEvent("LevelStart", R"({"n":)" + std::to_string(n) + R"(,"UnitID":"u"})",
                           platform::MeasurementProtocol::nowMicros());
        }
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines) out += line + "\n";
        return out;
    }
    // The "n" of every accepted event, in the order they arrived.
    static std::vector<int> numbers(const CollectorServer& server) {
        std::vector<int> out;
        // An event without its number shows up as -1, which no expected list contains.
        for (const auto& e : server.acceptedEvents()) out.push_back(e.params.value("n", -1));
        return out;
    }
    static std::vector<int> range(int from, int count) {
        std::vector<int> out;
        for (int n = from; n < from + count; ++n) out.push_back(n);
        return out;
    }

    fs::path dir_;
};

TEST_F(CollectorAnalyticsThreaded, EveryEventArrivesInOrderWithItsParametersUserPropertiesAndId) {
    CollectorServer server;
    auto analytics = backend(server.url());
    // Set before the first event, so both must arrive with all sixty.
    analytics->setUserProperty("src", "offerwall");
    analytics->setUserId("P1");
    logNumbered(*analytics, 0, 60);
    ASSERT_TRUE(analytics->waitUntilSent(20s));
    EXPECT_TRUE(server.violations().empty()) << joined(server.violations());

    const auto events = server.acceptedEvents();
    // Comparing the full list checks loss, repeats and order in one go.
    EXPECT_EQ(numbers(server), range(0, 60));
    for (const auto& e : events) {
        // The expected level is worked out from the event's own number, so an event sent with the
        // state of a later one is caught: event 13 must say 2, not 3.
        const int n = e.params["n"];
        EXPECT_EQ(e.name, "LevelStart");
        EXPECT_TRUE(e.params["n"].is_number_integer());
        EXPECT_EQ(e.params["UnitID"], "u");
        EXPECT_EQ(e.userProperties, (nlohmann::json{{"CurrentLevel", std::to_string(n / 7 + 1)}, {"src", "offerwall"}}))
            << "event " << n;
        EXPECT_EQ(e.userId, "P1");
        EXPECT_EQ(e.appInstanceId, kInstance);
    }
    for (const auto& r : server.requests()) EXPECT_LE(r.body["events"].size(), 25u);
    EXPECT_EQ(analytics->queuedEvents(), 0u);
}

TEST_F(CollectorAnalyticsThreaded, AServerThatFailsEveryThirdRequestLosesNothingAndGetsNothingTwice) {
    // Requests are counted from 1, so 3, 6, 9 and so on fail, and the attempt after each failure
    // succeeds.
    CollectorServer server([](int number) { return number % 3 == 0 ? 500 : 204; });
    auto analytics = backend(server.url());
    logNumbered(*analytics, 0, 200);
    ASSERT_TRUE(analytics->waitUntilSent(30s));
    EXPECT_TRUE(server.violations().empty()) << joined(server.violations());
    EXPECT_EQ(numbers(server), range(0, 200));
    int failed = 0;
    for (const auto& r : server.requests()) failed += r.status == 500 ? 1 : 0;
    // 200 events cover 29 levels and so need at least 29 accepted requests. With every third one
    // failing that takes at least 43 requests, 14 of them failures, well above this bound.
    EXPECT_GT(failed, 5) << "the failures were not exercised";
}

TEST_F(CollectorAnalyticsThreaded, RetryableAnswersKeepTheRequestAndA400DropsOnlyItsOwn) {
    // 1: taken, 2: 429, 3: 503, 4: 400 (dropped), 5 on: taken.
    const std::map<int, int> answers = {{2, 429}, {3, 503}, {4, 400}};
    // The server keeps a reference to the map, so the map is declared first and outlives it.
    CollectorServer server([&answers](int number) {
        const auto it = answers.find(number);
        return it == answers.end() ? 204 : it->second;
    });
    // Seven events per request (the property changes every seventh).
    prefill(0, 28);
    // Capturing begins before the backend starts, since the refusal can be logged at any time
    // after that.
    engine::ScopedLogCapture log;
    auto analytics = backend(server.url());
    ASSERT_TRUE(analytics->waitUntilSent(20s));
    const auto requests = server.requests();
    // Asserted because the fifth request is indexed below.
    ASSERT_GE(requests.size(), 5u);
    // The retried request is the same events again; the one refused with 400 never comes back.
    EXPECT_EQ(requests[1].body["events"], requests[2].body["events"]);
    // Requests 2, 3 and 4 all carry events 7 to 13: they come back after the 429 and the 503 and
    // are dropped with the 400. Request 5 moves on to event 14.
    EXPECT_EQ(requests[2].body["events"], requests[3].body["events"]);
    EXPECT_NE(requests[3].body["events"], requests[4].body["events"]);
    // Events 0 to 6, then the fourteen from 14 to 27.
    std::vector<int> expected = range(0, 7);
    for (int n : range(14, 14)) expected.push_back(n);
    EXPECT_EQ(numbers(server), expected) << "events 7 to 13 went with the refused request, and only they";
    EXPECT_TRUE(log->contains("refused a request of 7 events with HTTP 400"));
}

TEST_F(CollectorAnalyticsThreaded, NoAnswerWithinTheTimeOutKeepsTheRequestForTheNextAttempt) {
    CollectorServer server;
    // The server accepts requests but withholds its answers until release, so the client can only
    // run into its time-out.
    server.hold();
    platform::CollectorTiming timing = fastTiming();
    timing.requestTimeout = 300ms;
    // All five share level 1, so they travel as one request.
    prefill(0, 5);
    auto analytics = backend(server.url(), timing);
    // Two attempts have timed out while the server held them.
    {
        // Starting to capture after the backend is early enough, because the awaited message needs
        // two time-outs of 300 ms.
        engine::ScopedLogCapture log;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Polls for the message instead of sleeping for a fixed time, so a fast machine goes on at
        // once and a slow one has up to 20 seconds.
        while (!log->contains("still not delivering") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(log->contains("still not delivering"));
    }
    server.release();
    ASSERT_TRUE(analytics->waitUntilSent(20s));
    std::vector<int> delivered = numbers(server);
    // The held attempts were answered after their time-out: the server took them, the client did not
    // hear it. Each such repeat is the whole request again, never a part.
    std::set<int> unique(delivered.begin(), delivered.end());
    EXPECT_EQ(unique, std::set<int>({0, 1, 2, 3, 4}));
    // Five events per delivery, so a total of 5, 10 or 15 is fine, while 7 would mean that a
    // request was split.
    EXPECT_EQ(delivered.size() % 5, 0u);
}

TEST_F(CollectorAnalyticsThreaded, WhileTheCollectorIsDownEventsWaitAndArriveOnceWhenItIsUp) {
    // Nothing listens on this port yet, so connections fail until a server is started on the same
    // number further down.
    const int port = testcollector::reservePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    auto analytics = backend(url);
    engine::ScopedLogCapture log;
    logNumbered(*analytics, 0, 40);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!log->contains("still not delivering") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(log->contains("did not take")) << "the first failure is a warning";
    // Failed attempts remove nothing, so all forty are still waiting.
    EXPECT_EQ(analytics->queuedEvents(), 40u);

    CollectorServer server({}, port);
    ASSERT_TRUE(server.listening());
    logNumbered(*analytics, 40, 10);
    ASSERT_TRUE(analytics->waitUntilSent(20s));
    // The earlier attempts never reached a server, so unlike after a time-out each event must
    // arrive exactly once, the old ones ahead of the new.
    EXPECT_EQ(numbers(server), range(0, 50));
    EXPECT_TRUE(log->contains("delivering again"));
    // The failures above make the backend log about its requests, and none of those lines may show
    // the secret.
    for (const std::string& line : log->lines())
        EXPECT_EQ(line.find(testcollector::kSecret), std::string::npos) << line;
}

TEST_F(CollectorAnalyticsThreaded, WhatARunLeftInTheQueueGoesOutWithTheNextOne) {
    const int port = testcollector::reservePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    {
        // This backend is destroyed with no collector to send to, so its thirty events remain in
        // the queue file.
        auto analytics = backend(url);
        logNumbered(*analytics, 0, 30);
    }
    CollectorServer server({}, port);
    ASSERT_TRUE(server.listening());
    auto analytics = backend(url);
    // These join the queue behind the leftovers, and the result must keep that order.
    logNumbered(*analytics, 30, 5);
    ASSERT_TRUE(analytics->waitUntilSent(20s));
    EXPECT_EQ(numbers(server), range(0, 35));
}

TEST_F(CollectorAnalyticsThreaded, CollectionOffQueuesNothingAndSendsNothing) {
    CollectorServer server;
    server.hold();
    auto analytics = backend(server.url());
    // How many of the three the held request carries depends on when the sender woke, so the
    // checks below allow for one, two or three.
    logNumbered(*analytics, 0, 3);
    // The first request is under way when collection goes off; it may finish, no other may start.
    ASSERT_TRUE(server.waitForArrivals(1));
    analytics->setCollectionEnabled(false);
    logNumbered(*analytics, 3, 3);
    analytics->setUserId("P9");
    // An event leaves the queue only once its request is answered, so the three from before still
    // count, the one under way included.
    EXPECT_EQ(analytics->queuedEvents(), 3u) << "nothing queued while off";
    EXPECT_FALSE(analytics->waitUntilSent(0ms));
    server.release();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Waits for the count to move at all, as the number answered is not fixed.
    while (analytics->queuedEvents() == 3u && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_LT(analytics->queuedEvents(), 3u) << "the request under way was answered";
    const std::size_t waiting = analytics->queuedEvents();
    // Allows 300 ms for a second request that must not come, far longer than the longest retry
    // wait of 100 ms.
    EXPECT_FALSE(server.waitForArrivals(2, 300ms)) << "sent while collection was off";
    EXPECT_EQ(analytics->queuedEvents(), waiting);

    analytics->setCollectionEnabled(true);
    logNumbered(*analytics, 6, 1);
    ASSERT_TRUE(analytics->waitUntilSent(20s));
    // Whatever was left of 0 to 2 goes out after switching on again, followed by 6. Events 3 to 5
    // were logged while collection was off and are gone for good.
    EXPECT_EQ(numbers(server), (std::vector<int>{0, 1, 2, 6}));
    for (const auto& e : server.acceptedEvents()) EXPECT_EQ(e.userId, "") << "the id set while off was dropped";
}

TEST_F(CollectorAnalyticsThreaded, ClosingWaitsUpToItsDrainTimeForTheQueueToEmpty) {
    CollectorServer server;
    platform::CollectorTiming timing = fastTiming();
    // Long enough that the destructor can empty the queue first; closing returns when the time is
    // up or all is sent.
    timing.drainOnClose = 20s;
    {
        // The inner scope ends the backend while the server, declared outside, is still there to
        // answer.
        auto analytics = backend(server.url(), timing);
        logNumbered(*analytics, 0, 80);
    }
    EXPECT_EQ(numbers(server), range(0, 80)) << "all sent before the destructor returned";
}

}  // namespace
