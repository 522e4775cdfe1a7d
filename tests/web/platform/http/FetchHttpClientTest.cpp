/*
 * These tests cover which addresses are refused, how requests in flight are counted and how an
 * answer turns into a result. Answers are handed in through the static finished, which finds the
 * waiting request by its id, so no server is needed. An id that nobody waits for is ignored, and
 * two of the tests depend on that.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/platform/http/FetchHttpClient.h"

namespace {

using platform::FetchHttpClient;
using platform::HttpResult;

TEST(FetchHttpClientTest, AddressesThatAreNotHttpFailAtOnce) {
    FetchHttpClient client;
    for (const char* url : {"file:///etc/passwd", "ftp://example.com/", "", "javascript:1"}) {
        std::optional<HttpResult> result;
        // The callback runs before get returns, so the result can be checked on the next line and
        // the refused request never stays pending.
        client.get(url, [&](const HttpResult& r) { result = r; });
        ASSERT_TRUE(result) << url;
        EXPECT_FALSE(result->ok);
        EXPECT_TRUE(result->networkFailed);
        EXPECT_EQ(result->status, 0);
    }
    EXPECT_EQ(client.pending(), 0u);
}

TEST(FetchHttpClientTest, ARequestInFlightCountsUntilItsClientStops) {
    FetchHttpClient client;
    bool called = false;
    client.get("https://partner.example.com/", [&](const HttpResult&) { called = true; });
    client.post("https://partner.example.com/", "{}", "application/json", [&](const HttpResult&) { called = true; });
    EXPECT_EQ(client.pending(), 2u);
    client.stop();
    EXPECT_EQ(client.pending(), 0u);
    // The answers come later from the event loop (under node: "no fetch") and find nobody waiting.
    FetchHttpClient::finished(1, 200, nullptr, 0, "");
    // The callbacks refer to a local flag, so stop must drop them and not just lower the count.
    EXPECT_FALSE(called);
}

TEST(FetchHttpClientTest, AnswersBecomeResultsLikeTheDesktopClients) {
    struct Answer {
        int status;
        const char* error;
        bool ok;
        bool networkFailed;
        const char* text;
    };
    // The rows show three rules: ok follows the status alone, with 302 counting as success;
    // networkFailed follows whether an error text came; and the result's error stays empty when ok
    // is true, otherwise holding the given text or "HTTP" and the status. An answer that breaks
    // off after a 200 therefore has both flags set.
    const Answer answers[] = {
        {200, "", true, false, ""},
        {302, "", true, false, ""},
        {404, "", false, false, "HTTP 404"},
        {503, "", false, false, "HTTP 503"},
        {0, "timed out", false, true, "timed out"},
        {0, "the browser refused or failed: TypeError", false, true, "the browser refused or failed: TypeError"},
        {200, "the answer broke off: x", true, true, ""},
    };
    for (const Answer& a : answers) {
        FetchHttpClient client;
        std::optional<HttpResult> result;
        client.get("https://partner.example.com/", [&](const HttpResult& r) { result = r; });
        // Answered the way the page's script answers: the earlier requests are gone, so the first id that
        // is still in flight is this one's.
        const std::string body = "ok";
        // The id is not known here, so ids are tried upwards until the callback fills the result;
        // the upper bound ends the loop if none matches.
        for (int id = 1; id < 10000 && !result; ++id)
            FetchHttpClient::finished(id, a.status, reinterpret_cast<const std::uint8_t*>(body.data()), body.size(),
                                      a.error);
        ASSERT_TRUE(result) << a.status;
        EXPECT_EQ(result->ok, a.ok) << a.status << " " << a.error;
        EXPECT_EQ(result->networkFailed, a.networkFailed) << a.status << " " << a.error;
        EXPECT_EQ(result->error, a.text);
        EXPECT_EQ(result->status, a.status);
    }
}

}  // namespace
