// Percent-encoding of request values, and the scripted client tests lean on.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/io/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/http/ScriptedHttpClient.h"

using platform::HttpResult;
using platform::ScriptedHttpClient;

TEST(PercentEncode, KeepsUnreservedCharactersAndEncodesEveryOtherByte) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Encoding works byte by byte, so the two UTF-8 bytes of one letter become two escapes. The
    // last input gives its length, 3, because a string built from the literal alone would end at
    // its leading zero byte.
    const std::vector<Case> cases = {
        {"", ""},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"8c1f2a9e-0b7d-4c3e-9f21-5a6b7c8d9e0f", "8c1f2a9e-0b7d-4c3e-9f21-5a6b7c8d9e0f"},
        {"a b", "a%20b"},
        {"a+b&c=d/e?f#g%h", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25h"},
        {"\xC3\xA9", "%C3%A9"},  // é in UTF-8
        {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::percentEncode(c.in), c.out) << c.in;
}

TEST(ScriptedHttpClient, AnswersInScriptOrderThenWithTheFallbackAndRecordsRequests) {
    ScriptedHttpClient client;
    // Two scripted answers for three requests: the third finds the script used up and gets the
    // fallback, a 200 with an empty text.
    client.script({ScriptedHttpClient::status(500), ScriptedHttpClient::networkError("refused")});
    std::vector<HttpResult> results;
    for (int i = 0; i < 3; ++i)
        client.get(
            "http://h/" + std::to_string(i), [&results](const HttpResult& r) { results.push_back(r); },
            platform::HttpOptions{std::chrono::milliseconds(15000)});

    // The fields are ok, status, body, error and networkFailed. An HTTP 500 is a failure with
    // networkFailed false, because the server did answer; the refused connection has status 0 and
    // true. Nothing waits before this check, so the callbacks must have run inside get().
    EXPECT_EQ(results,
              (std::vector<HttpResult>{
                  {false, 500, "", "HTTP 500", false}, {false, 0, "", "refused", true}, {true, 200, "", "", false}}));
    ASSERT_EQ(client.requests().size(), 3u);
    EXPECT_EQ(client.requests()[1].url, "http://h/1");
    EXPECT_EQ(client.requests()[1].options.timeout, std::chrono::milliseconds(15000));
}

TEST(ScriptedHttpClient, HeldRequestsAnswerOnlyWhenReleased) {
    // In this mode get() keeps the callback instead of running it, which lets a test look at the
    // state while a request is open.
    ScriptedHttpClient client(ScriptedHttpClient::Answer::Held);
    int answers = 0;
    client.get("http://h/", [&answers](const HttpResult&) { ++answers; });
    client.get("http://h/", [&answers](const HttpResult&) { ++answers; });
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(client.held(), 2u);
    // Returns how many requests it answered, and their callbacks have run by the time it returns.
    EXPECT_EQ(client.releaseHeld(), 2u);
    EXPECT_EQ(answers, 2);
}

TEST(ScriptedHttpClient, KeepsTheFirst64KiBOfAResponseTextAsTheRealClientDoes) {
    constexpr std::size_t kKept = 64 * 1024;
    for (const int code : {200, 500}) {
        std::string body(kKept, 'a');
        // The letter changes exactly at the 64 KiB limit, so keeping one byte too many would bring
        // in a b, and keeping the end of the text would give nothing else.
        body += std::string(2 << 20, 'b');
        const HttpResult r = ScriptedHttpClient::status(code, body);
        EXPECT_EQ(r.ok, code == 200);
        EXPECT_EQ(r.body, std::string(kKept, 'a')) << code;
    }
    EXPECT_EQ(ScriptedHttpClient::status(200, "thanks").body, "thanks");
}

TEST(UrlForLog, HidesTheApiSecretAndNothingElse) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The parameter name must match as a whole, so my_api_secret and api_secretary keep their
    // values. The hidden value ends at the next & or #, which leaves b=2 and the fragment
    // readable.
    const std::vector<Case> cases = {
        {"https://c.example/mp/collect?firebase_app_id=1%3A2&api_secret=Kq9z",
         "https://c.example/mp/collect?firebase_app_id=1%3A2&api_secret=(hidden)"},
        {"https://c.example/x?api_secret=Kq9z&b=2#top", "https://c.example/x?api_secret=(hidden)&b=2#top"},
        {"https://c.example/x?my_api_secret=1&api_secretary=2", "https://c.example/x?my_api_secret=1&api_secretary=2"},
        {"https://c.example/postback?playerId=P1", "https://c.example/postback?playerId=P1"},
        {"https://c.example/", "https://c.example/"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::urlForLog(c.in), c.out) << c.in;
}

TEST(ScriptedHttpClient, RecordsAPostWithItsBodyAndMediaType) {
    ScriptedHttpClient client;
    // The one scripted answer goes to the POST; the GET after it gets the fallback. Both kinds of
    // request draw on the same script and the same record.
    client.script({ScriptedHttpClient::status(204)});
    std::vector<HttpResult> results;
    client.post("http://h/mp/collect", "{\"a\":1}", "application/json",
                [&results](const HttpResult& r) { results.push_back(r); });
    client.get("http://h/g", [&results](const HttpResult& r) { results.push_back(r); });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, 204);
    // The empty braces are default options. A GET is recorded with an empty body and media type,
    // so the two kinds can be compared as whole records.
    EXPECT_EQ(client.requests(), (std::vector<ScriptedHttpClient::Request>{
                                     {"http://h/mp/collect", {}, "POST", "{\"a\":1}", "application/json"},
                                     {"http://h/g", {}, "GET", "", ""}}));
}

// A client written only for GET callers still answers a POST, once, as a failure.
TEST(HttpClient, AClientThatOnlyFetchesAnswersAPostWithAFailure) {
    // Overrides get() alone, so the post() called below is the one inherited from the base class.
    class GetOnly final : public platform::HttpClient {
    public:
        void get(const std::string&, platform::HttpCallback done, platform::HttpOptions) override {
            done(ScriptedHttpClient::status(200));
        }
    };
    engine::ScopedLogCapture log;
    GetOnly client;
    int answers = 0;
    HttpResult result;
    client.post("http://h/x?api_secret=Kq9z", "{}", "application/json", [&](const HttpResult& r) {
        ++answers;
        result = r;
    });
    // The callback must run exactly once, before post() returns: a caller that waits for its
    // answer would hang if the request were dropped silently.
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(result.ok);
    // No HTTP status was obtained, so this counts as a network failure and not as a server's
    // refusal.
    EXPECT_TRUE(result.networkFailed);
    EXPECT_TRUE(log->contains("sends no POST requests"));
    EXPECT_FALSE(log->contains("Kq9z")) << "no secret in the log";
}
