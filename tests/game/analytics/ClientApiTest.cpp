// The postback's address and its guards, over the scripted HTTP client.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/ClientApiFixture.h"
#include "platform/http/ScriptedHttpClient.h"

using platform::ScriptedHttpClient;
using postback::kFrame;

TEST(ClientApiUrl, ValuesArePercentEncodedAndTheEndpointMayEndInASlash) {
    EXPECT_EQ(ClientApi::postbackUrl("https://partner.test/", "P 1&x=y", "t", "g/h", "zumlo_2"),
              "https://partner.test/postback/kestrel?playerId=P%201%26x%3Dy&transactionId=t&gaid=g%2Fh&payout=100"
              "&offerId=zumlo_2");
    EXPECT_EQ(ClientApi::postbackUrl("http://127.0.0.1:8080", "", "t", "", "zumlo_1"),
              "http://127.0.0.1:8080/postback/kestrel?playerId=&transactionId=t&gaid=&payout=100&offerId=zumlo_1");
}

struct ClientApiScripted : postback::Fixture {
    ScriptedHttpClient http{ScriptedHttpClient::Answer::Held};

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
    user.reffererInfo->offerInform.reserve(64);  // moves the offers: the reports must find theirs again
    second->createOffer();
    answerAndRun();

    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].url.ends_with("&offerId=zumlo_1"));
    EXPECT_TRUE(requests[1].url.ends_with("&offerId=zumlo_2"));
    EXPECT_EQ(offerStatus(0), "complete");
    EXPECT_EQ(offerStatus(1), "complete");
    EXPECT_EQ(reports, 2);
}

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
    std::shared_ptr<ClientApi> api = ClientApi::create(std::move(env));
    api->onGetOffer.add(Delegate<>::fromCallable(&token, [this] { ++reports; }));
    api->createOffer();

    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(backend.events().empty());
}
