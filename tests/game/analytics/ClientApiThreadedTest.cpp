// The offer postback over the real HTTP client against a local server: the request on the wire, the
// three attempts 5 seconds apart on the virtual clock, and what success and final failure report.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/ClientApiFixture.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/http/LocalHttpServer.h"

using postback::kFrame;
using postback::kGaid;
using postback::text;
using testhttp::LocalHttpServer;

namespace {

// 32 lower-case hexadecimal digits in groups of 8-4-4-4-12.
bool isUuid(const std::string& text) {
    // 32 digits plus 4 dashes make 36 characters. Checking the length first keeps a correct but
    // shorter prefix, or an empty string, from passing the loop below.
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The groups end at offsets 8, 8+1+4 = 13, 18 and 23, so those four places must hold a
        // dash and every other place a digit.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // A dash in a digit's place fails as surely as a digit in a dash's place, and upper-case A
        // to F is refused.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Name and value pairs of a request target's query, in the order sent, values left encoded.
std::vector<std::pair<std::string, std::string>> queryOf(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> out;
    const auto mark = target.find('?');
    // A target without a query gives an empty list, which the caller's size check then reports.
    if (mark == std::string::npos) return out;
    std::string rest = target.substr(mark + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        // With no further '&', amp is npos and substr takes all that is left, so the last pair
        // needs no case of its own.
        const std::string pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        // A name without '=' is kept with an empty value: "a=1&b" gives {"a","1"} and {"b",""}.
        // Only the first '=' splits, so a later one stays in the value.
        out.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
        rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
    }
    return out;
}

// Joins two clocks: the requests travel over a real socket in real time, while the engine's time
// moves only with tick(). The run helpers below therefore wait for the network before each frame,
// and a test can cross the 5-second pauses without sleeping through them.
struct ClientApiThreaded : postback::Fixture {
    // Declared after the engine, so destroyed before it: no answer is handed to a queue that is gone.
    platform::CurlHttpClient curl;
    // Built from curl and the base fixture's engine, so it has to be declared after curl. Besides
    // passing requests on, it records the URLs, time-outs and send times that the tests read.
    postback::RecordingHttp http{curl, engine};

    // Runs frames, each after the network has answered what was sent, until the report has ended or
    // `seconds` of unscaled time have passed.
    void runUntilReported(double seconds = 60.0) {
        // Unscaled time keeps moving at time scale 0, so the limit also ends the loop in the test
        // that pauses the game.
        const double end = engine.time().unscaledTime + seconds;
        while (reports == 0 && engine.time().unscaledTime < end) {
            // Without this wait the loop could tick through all its virtual seconds before a real
            // answer came back. A failed ASSERT leaves only this helper; the calling test goes on
            // to its own checks.
            ASSERT_TRUE(http.waitForAnswers()) << "the HTTP client did not answer";
            engine.tick(kFrame);
        }
    }
    void runFor(double seconds) {
        // Unlike runUntilReported, this does not stop at a report, so it can show that nothing
        // follows one.
        const double end = engine.time().unscaledTime + seconds;
        while (engine.time().unscaledTime < end) {
            ASSERT_TRUE(http.waitForAnswers());
            engine.tick(kFrame);
        }
    }
    // A request without the parameter gives an empty string, which isUuid refuses, so a missing
    // identifier fails the test instead of reading past the end of the map.
    static std::string transactionOf(const LocalHttpServer::Hit& hit) {
        auto it = hit.params.find("transactionId");
        return it == hit.params.end() ? std::string() : it->second;
    }
};

}  // namespace

TEST_F(ClientApiThreaded, FirstPostbackSendsTheQueryInOrderAndReportsCompletionOnTheFrameLoop) {
    LocalHttpServer server([](const httplib::Request&, httplib::Response& response, int) {
        response.set_content("thanks", "text/plain");
    });
    engine::ScopedLogCapture log;
    std::shared_ptr<ClientApi> api = make(http, server.url());
    api->createOffer();

    // Both waits come before the first tick: the request has arrived and its answer is back, so
    // the zero reports checked next are due to the frame loop not having run, not to a slow
    // network.
    ASSERT_TRUE(server.waitForHits(1));
    ASSERT_TRUE(http.waitForAnswers());
    EXPECT_EQ(reports, 0) << "the answer must wait for the frame loop";
    EXPECT_EQ(offerStatus(), "create");
    runUntilReported();

    const std::vector<LocalHttpServer::Hit> hits = server.hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, "/postback/kestrel");
    const auto query = queryOf(hits[0].target);
    // ASSERT rather than EXPECT, because query[1] below would be out of bounds on a shorter list.
    ASSERT_EQ(query.size(), 5u) << hits[0].target;
    // The identifier differs from run to run, so it is taken from the request itself, checked for
    // its form, and then expected unchanged in the analytics event.
    const std::string transaction = query[1].second;
    EXPECT_TRUE(isUuid(transaction)) << transaction;
    // Comparing whole vectors checks the order of the parameters as well as their values, and
    // queryOf leaves the values as they were on the wire.
    EXPECT_EQ(query, (std::vector<std::pair<std::string, std::string>>{{"playerId", "P1"},
                                                                       {"transactionId", transaction},
                                                                       {"gaid", kGaid},
                                                                       {"payout", "100"},
                                                                       {"offerId", "zumlo_1"}}));
    // A single entry means that one request was sent, and that it carried the default limit of 15
    // seconds.
    EXPECT_EQ(http.timeouts, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(15)}));

    EXPECT_EQ(reports, 1);
    EXPECT_EQ(offerStatus(), "complete");
    EXPECT_EQ(api->errorCount, 0);
    EXPECT_EQ(log->count("GetRequest thanks"), 1);
    const auto complete = events(AnalyticsEvents::OfferPayComplete);
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0].params,
              (std::vector<platform::AnalyticsParam>{text("transactionId", transaction), text("offerId", "zumlo_1"),
                                                     text("gaid", kGaid)}));
    EXPECT_TRUE(events(AnalyticsEvents::OfferPayError).empty());
}

TEST_F(ClientApiThreaded, ThreeFailuresFiveSecondsApartEndInOfferPayErrorEvenWithTheGamePaused) {
    LocalHttpServer server([](const httplib::Request&, httplib::Response& response, int) {
        response.status = 500;
        response.set_content("server down", "text/plain");
    });
    // With scaled time standing still, the second and third attempts can come only if the pause
    // between them is measured in unscaled time.
    engine.setTimeScale(0.0f);
    // Observes the report without owning it, so the check at the end can tell whether the last
    // owner has let go.
    std::weak_ptr<ClientApi> watch;
    {
        std::shared_ptr<ClientApi> api = make(http, server.url());
        watch = api;
        api->createOffer();
    }  // the window lets go at once; the pending attempts keep the report going
    runUntilReported();
    // 20 seconds is four times the pause between attempts, so a fourth attempt or a second report
    // would show up in the counts below.
    runFor(20.0);  // nothing more may come

    const std::vector<LocalHttpServer::Hit> hits = server.hits();
    ASSERT_EQ(hits.size(), 3u);
    // A set drops duplicates, so three entries after three hits prove that no identifier was used
    // twice.
    std::set<std::string> transactions;
    for (const auto& hit : hits) {
        EXPECT_TRUE(isUuid(transactionOf(hit)));
        transactions.insert(transactionOf(hit));
    }
    EXPECT_EQ(transactions.size(), 3u) << "every attempt needs a transaction identifier of its own";
    ASSERT_EQ(http.sentAt.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        const double gap = http.sentAt[i] - http.sentAt[i - 1];
        // The small tolerance absorbs rounding in the summed frame times. The upper bound leaves
        // three frames, since a due attempt is noticed only when a frame runs.
        EXPECT_GE(gap, 5.0 - 1e-6) << "attempt " << i + 1;
        EXPECT_LE(gap, 5.0 + 3 * kFrame) << "attempt " << i + 1;
    }

    EXPECT_EQ(reports, 1);
    EXPECT_EQ(offerStatus(), "error");
    const auto error = events(AnalyticsEvents::OfferPayError);
    ASSERT_EQ(error.size(), 1u);
    // The event names the transaction of the last attempt, hits[2], and its error text is the body
    // of the reply.
    EXPECT_EQ(error[0].params, (std::vector<platform::AnalyticsParam>{text("transactionId", transactionOf(hits[2])),
                                                                      text("offerId", "zumlo_1"), text("gaid", kGaid),
                                                                      text("error", "server down")}));
    EXPECT_TRUE(events(AnalyticsEvents::OfferPayComplete).empty());
    EXPECT_TRUE(watch.expired()) << "the finished report is still held somewhere";
}

TEST_F(ClientApiThreaded, FailureThenSuccessCompletesWithTheSecondTransaction) {
    // The third argument numbers the hits from 1, so the first request gets 503 and the next one
    // 200.
    LocalHttpServer server(
        [](const httplib::Request&, httplib::Response& response, int hit) { response.status = hit == 1 ? 503 : 200; });
    std::shared_ptr<ClientApi> api = make(http, server.url());
    api->createOffer();
    runUntilReported();

    const std::vector<LocalHttpServer::Hit> hits = server.hits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NE(transactionOf(hits[0]), transactionOf(hits[1]));
    EXPECT_EQ(reports, 1);
    // One failed attempt was counted and the later success did not reset it; a first-try success
    // leaves it at 0.
    EXPECT_EQ(api->errorCount, 1);
    EXPECT_EQ(offerStatus(), "complete");
    const auto complete = events(AnalyticsEvents::OfferPayComplete);
    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0].params.front(), text("transactionId", transactionOf(hits[1])));
    EXPECT_TRUE(events(AnalyticsEvents::OfferPayError).empty());
}

TEST_F(ClientApiThreaded, StatusDecidesBetweenSuccessAndFailure) {
    struct Case {
        int status;
        std::size_t attempts;
        const char* offerStatus;
        const char* event;
    };
    // 204 comes without a body, which is still a success.
    for (const Case& c : {Case{204, 1, "complete", AnalyticsEvents::OfferPayComplete},
                          Case{404, 3, "error", AnalyticsEvents::OfferPayError}}) {
        SCOPED_TRACE(c.status);
        // Each round has a server of its own, so its hits start from zero and can be compared with
        // c.attempts directly.
        LocalHttpServer server(
            [&c](const httplib::Request&, httplib::Response& response, int) { response.status = c.status; });
        // Both rounds share the fixture. A count left over from the first round would end
        // runUntilReported at once in the second, and old events would spoil the list of names.
        reports = 0;
        backend.clear();
        std::shared_ptr<ClientApi> api = make(http, server.url());
        api->createOffer();
        runUntilReported();

        EXPECT_EQ(server.hits().size(), c.attempts);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(api->offer()->status, c.offerStatus);
        EXPECT_EQ(backend.eventNames(), std::vector<std::string>{c.event});
    }
}

TEST_F(ClientApiThreaded, AReplyOverOneMebibyteIsJudgedByItsStatusAlone) {
    struct Case {
        int status;
        std::size_t attempts;
        const char* offerStatus;
        const char* event;
    };
    // 1,048,576 + 4,096 = 1,052,672 bytes, just past one mebibyte.
    const std::string huge((std::size_t{1} << 20) + 4096, 'x');
    for (const Case& c : {Case{200, 1, "complete", AnalyticsEvents::OfferPayComplete},
                          Case{500, 3, "error", AnalyticsEvents::OfferPayError}}) {
        SCOPED_TRACE(c.status);
        // Capturing by reference is sound because c and huge both outlive the server, which goes
        // at the end of each round.
        LocalHttpServer server([&](const httplib::Request&, httplib::Response& response, int) {
            response.status = c.status;
            response.set_content(huge, "text/plain");
        });
        reports = 0;
        backend.clear();
        engine::ScopedLogCapture log;
        std::shared_ptr<ClientApi> api = make(http, server.url());
        api->createOffer();
        runUntilReported();

        EXPECT_EQ(server.hits().size(), c.attempts) << "a long reply must not make the partner pay again";
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(api->offer()->status, c.offerStatus);
        EXPECT_EQ(backend.eventNames(), std::vector<std::string>{c.event});
        if (c.status == 500) {
            const auto error = events(AnalyticsEvents::OfferPayError);
            ASSERT_EQ(error.size(), 1u);
            // The reason reported is the start of the body, cut to 200 characters.
            EXPECT_EQ(error[0].params.back(), text("error", std::string(200, 'x')));
            // A run of 201 must be missing while the run of 200 below must be present, which
            // together pin the cut to exactly 200.
            EXPECT_FALSE(log->contains(std::string(201, 'x'))) << "a log line carries more than 200 characters of it";
            EXPECT_TRUE(log->contains("given up: " + std::string(200, 'x')));
        }
    }
}

TEST_F(ClientApiThreaded, RefusedConnectionIsAFailedAttempt) {
    // No server runs in this test; the address names a local port on which nothing listens, so
    // connecting fails before any HTTP status exists.
    std::shared_ptr<ClientApi> api = make(http, "http://127.0.0.1:" + std::to_string(testhttp::closedPort()));
    api->createOffer();
    runUntilReported();

    // With no server to count hits, the attempts are counted by the URLs the recording client was
    // asked for.
    EXPECT_EQ(http.urls.size(), 3u);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(offerStatus(), "error");
    const auto error = events(AnalyticsEvents::OfferPayError);
    ASSERT_EQ(error.size(), 1u);
    ASSERT_EQ(error[0].params.size(), 4u);
    EXPECT_EQ(error[0].params[3].name, "error");
    // The wording comes from the HTTP layer, so the test asks only that there is some text.
    EXPECT_FALSE(std::get<std::string>(error[0].params[3].value).empty());
}

TEST_F(ClientApiThreaded, ServerThatNeverAnswersRunsIntoTheAttemptTimeOut) {
    LocalHttpServer server;
    // The server accepts the request but holds back its answer, so only the attempt's own limit
    // can end it.
    server.hang();
    // The environment is set up by hand because the limit must be changed before create() takes it
    // over.
    ClientApi::Environment env = environment(http, server.url());
    env.attemptTimeout = std::chrono::milliseconds(250);  // stands in for the game's 15 seconds
    std::shared_ptr<ClientApi> api = ClientApi::create(std::move(env));
    // This subscription is what raises reports here; without it runUntilReported would run to its
    // 60-second limit.
    api->onGetOffer.add(Delegate<>::fromCallable(&token, [this] { ++reports; }));
    api->createOffer();
    runUntilReported();

    // A time-out counts as a failed attempt like any other, so all three requests reach the
    // server.
    EXPECT_EQ(server.hits().size(), 3u);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(offerStatus(), "error");
    const auto error = events(AnalyticsEvents::OfferPayError);
    ASSERT_EQ(error.size(), 1u);
    const std::string reason = std::get<std::string>(error[0].params.back().value);
    EXPECT_NE(reason.find("timed out"), std::string::npos) << reason;
}
