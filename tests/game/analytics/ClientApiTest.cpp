// The postback's address and its guards, over the scripted HTTP client.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/ClientApiFixture.h"
#include "platform/http/ScriptedHttpClient.h"

using platform::ScriptedHttpClient;
using postback::kFrame;

// A trailing slash on the endpoint does not double the one before "postback". Reserved characters
// inside a value are escaped, so "P 1&x=y" becomes P%201%26x%3Dy and cannot add a parameter of its
// own.
TEST(ClientApiUrl, ValuesArePercentEncodedAndTheEndpointMayEndInASlash) {
    EXPECT_EQ(ClientApi::postbackUrl("https://partner.test/", "P 1&x=y", "t", "g/h", "zumlo_2"),
              "https://partner.test/postback/kestrel?playerId=P%201%26x%3Dy&transactionId=t&gaid=g%2Fh&payout=100"
              "&offerId=zumlo_2");
    // Empty values keep their keys: playerId= and gaid= stay in the address with nothing after
    // them.
    EXPECT_EQ(ClientApi::postbackUrl("http://127.0.0.1:8080", "", "t", "", "zumlo_1"),
              "http://127.0.0.1:8080/postback/kestrel?playerId=&transactionId=t&gaid=&payout=100&offerId=zumlo_1");
}

// Answers are held back until a test releases them, so it can act while a request is pending.
struct ClientApiScripted : postback::Fixture {
    ScriptedHttpClient http{ScriptedHttpClient::Answer::Held};

    // Releasing an answer is followed by one frame, on which the answer can take effect in the
    // report.
    void answerAndRun() {
        http.releaseHeld();
        engine.tick(kFrame);
    }
};

TEST_F(ClientApiScripted, EachOfferIsNumberedAndKeepsItsOwnStatusWhileTheListGrows) {
    http.script({ScriptedHttpClient::status(200), ScriptedHttpClient::status(200)});
    std::shared_ptr<ClientApi> first = make(http, "https://partner.test");
    std::shared_ptr<ClientApi> second = make(http, "https://partner.test");
    first->createOffer();
    // Growing the capacity reallocates the vector, so a pointer or reference to the first offer
    // kept since createOffer() would dangle.
    user.reffererInfo->offerInform.reserve(64);  // moves the offers: the reports must find theirs again
    second->createOffer();
    answerAndRun();

    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].url.ends_with("&offerId=zumlo_1"));
    EXPECT_TRUE(requests[1].url.ends_with("&offerId=zumlo_2"));
    // Both offers finish in the same frame, yet each status lands on its own entry.
    EXPECT_EQ(offerStatus(0), "complete");
    EXPECT_EQ(offerStatus(1), "complete");
    EXPECT_EQ(reports, 2);
}

// Covers the two guards: calls made while an attempt is pending, and calls made after the report
// has ended. Both are logged and otherwise ignored, so three early calls leave one request and one
// offer.
TEST_F(ClientApiScripted, NoSecondRequestWhileOneIsPendingAndNoSecondReport) {
    engine::ScopedLogCapture log;
    std::shared_ptr<ClientApi> api = make(http, "https://partner.test");
    api->createOffer();
    api->get();
    api->createOffer();
    EXPECT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(user.reffererInfo->offerInform.size(), 1u);

    answerAndRun();
    api->get();
    // 600 frames of 1/60 s are ten seconds of game time, enough for a delayed extra attempt to
    // show up.
    for (int i = 0; i < 10 * 60; ++i) engine.tick(kFrame);
    EXPECT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(api->finished());
    EXPECT_TRUE(log->contains("get() while an attempt is pending"));
    EXPECT_TRUE(log->contains("get() after the report has ended"));
}

TEST_F(ClientApiScripted, WithoutAnAttributionRecordNothingIsSentButTheCallerGoesOn) {
    ClientApi::Environment env = environment(http, "https://partner.test");
    env.referrer = [] { return static_cast<ReffererInfo*>(nullptr); };
    // Built without make(), which would put the fixture's own referrer back into the environment.
    std::shared_ptr<ClientApi> api = ClientApi::create(std::move(env));
    api->onGetOffer.add(Delegate<>::fromCallable(&token, [this] { ++reports; }));
    api->createOffer();

    EXPECT_TRUE(http.requests().empty());
    // Reported from within createOffer(), without a frame, so a caller waiting on onGetOffer is
    // not left hanging.
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(backend.events().empty());
}

// Each case lets all attempts fail with the same result and checks the error text that ends up in
// analytics and in the log. A network error takes precedence over the server's text, and an empty
// text falls back to the status code.
TEST_F(ClientApiScripted, TheRecordedErrorIsTheNetworkErrorOrTheServersTextCutTo200Characters) {
    std::string accents;  // "é" is two bytes: the cut counts characters and never splits one
    // 300 characters in 600 bytes; the kept part is 200 characters in 400 bytes. A cut at 200
    // bytes would keep just 100 of them.
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    std::string accentsKept;
    for (int i = 0; i < 200; ++i) accentsKept += "\xC3\xA9";
    std::string replacements;  // each byte that is not UTF-8 is one character, U+FFFD
    for (int i = 0; i < 200; ++i) replacements += "\xEF\xBF\xBD";
    // Carries both a status with a body and a network failure, to show which one is recorded: the
    // 250 letters of the network error, cut to 200, and not "half a page".
    platform::HttpResult cutShort = ScriptedHttpClient::status(502, "half a page");
    cutShort.networkFailed = true;
    cutShort.error = std::string(250, 'r');
    struct Case {
        const char* what;
        platform::HttpResult result;
        std::string error;
    };
    // In the case of the single stray byte the limit counts characters after replacement: "ok" is
    // 2, U+FFFD is 1, and 197 more make 200. The huge text is 3 MiB, far beyond what is kept.
    const std::vector<Case> cases = {
        {"long network error", ScriptedHttpClient::networkError(std::string(500, 'e')), std::string(200, 'e')},
        {"short network error", ScriptedHttpClient::networkError("refused"), "refused"},
        {"network error in two-byte characters", ScriptedHttpClient::networkError(accents), accentsKept},
        {"network error after a status", cutShort, std::string(200, 'r')},
        {"huge server text", ScriptedHttpClient::status(500, std::string(3 << 20, 'x')), std::string(200, 'x')},
        {"short server text", ScriptedHttpClient::status(503, "busy"), "busy"},
        {"server text of stray bytes", ScriptedHttpClient::status(500, std::string(300, '\x80')), replacements},
        {"server text with a stray byte", ScriptedHttpClient::status(500, "ok\x80" + std::string(300, 'x')),
         "ok\xEF\xBF\xBD" + std::string(197, 'x')},
        {"no server text", ScriptedHttpClient::status(404), "HTTP 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The backend and the report count outlive a case, so both are cleared to make the counts
        // below belong to this case alone.
        backend.clear();
        reports = 0;
        // Applies to each request that has no scripted answer, so the retries fail in the same way
        // as the first attempt.
        http.setFallback(c.result);
        engine::ScopedLogCapture log;
        std::shared_ptr<ClientApi> api = make(http, "https://partner.test");
        api->createOffer();
        // One round per attempt: release the held answer, then run up to 360 frames, six seconds
        // of game time, so that the next attempt is sent. The inner loop ends early once the
        // report has finished.
        for (int i = 0; i < 3; ++i) {
            answerAndRun();
            for (int f = 0; f < 6 * 60 && !api->finished(); ++f) engine.tick(kFrame);
        }

        ASSERT_TRUE(api->finished());
        EXPECT_EQ(reports, 1);
        const auto error = events(AnalyticsEvents::OfferPayError);
        ASSERT_EQ(error.size(), 1u);
        EXPECT_EQ(error[0].params.back(), postback::text("error", c.error));
        // The profile keeps the offers of earlier cases, so the name differs from case to case and
        // is taken from this report's own offer.
        EXPECT_EQ(log->count("ClientApi: postback of " + api->offer()->getOfferName() + " given up: " + c.error), 1);
    }
}
