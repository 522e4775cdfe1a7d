// The libcurl client against a real server on the loopback interface: what counts as success, what a
// failure reports, time-outs, and that answers come from the client's own thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "engine/io/Log.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/http/LocalHttpServer.h"

using platform::CurlHttpClient;
using platform::HttpResult;
using testhttp::LocalHttpServer;
using namespace std::chrono_literals;

namespace {

// Waits for one callback and remembers the thread it came on.
class Answer {
public:
    // The returned callback holds a pointer to this object, so the Answer must still exist when it
    // runs. Result and thread id are stored under one lock, so a reader that sees the result sees
    // the matching thread too.
    platform::HttpCallback callback() {
        return [this](const HttpResult& result) {
            std::lock_guard lock(mutex_);
            result_ = result;
            thread_ = std::this_thread::get_id();
            changed_.notify_all();
        };
    }
    // Gives an empty optional when the time runs out, so a lost callback fails the test instead of
    // blocking it. The predicate also covers a callback that came before the wait began, since
    // that notification is already gone.
    std::optional<HttpResult> wait(std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [this] { return result_.has_value(); });
        return result_;
    }
    // Meaningful once wait() has returned a result; until then it is the default id, which stands
    // for no thread.
    std::thread::id thread() {
        std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<HttpResult> result_;
    std::thread::id thread_;
};

struct StatusCase {
    int status;
    std::string body;
    bool ok;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << "status " << c.status;
}

class CurlHttpClientThreaded : public ::testing::TestWithParam<StatusCase> {
protected:
    void SetUp() override { engine::log::setConsoleEnabled(false); }
};

}  // namespace

TEST_P(CurlHttpClientThreaded, StatusesBelow400SucceedAndTheRestFailWithTheirText) {
    const StatusCase& c = GetParam();
    // The handler runs on a server thread and refers to the parameter, which GoogleTest keeps
    // alive for the length of the test.
    LocalHttpServer server([&c](const httplib::Request&, httplib::Response& response, int) {
        response.status = c.status;
        if (!c.body.empty()) response.set_content(c.body, "text/plain");
    });
    CurlHttpClient client;
    Answer answer;
    client.get(server.url() + "/ping", answer.callback());

    const std::optional<HttpResult> result = answer.wait();
    ASSERT_TRUE(result.has_value());
    // Compares whole results. The initializer leaves out the last field, networkFailed, so that
    // one takes its default.
    EXPECT_EQ(*result, (HttpResult{c.ok, c.status, c.body, c.error}));
    // The callback must come on the client's worker and, by the next check, not on the thread that
    // made the request.
    EXPECT_EQ(answer.thread(), client.workerThreadId());
    EXPECT_NE(answer.thread(), std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Statuses, CurlHttpClientThreaded,
                         ::testing::Values(StatusCase{200, "thanks", true, ""}, StatusCase{204, "", true, ""},
                                           StatusCase{302, "", true, ""},  // not followed: the answer itself
                                           StatusCase{399, "", true, ""}, StatusCase{400, "bad", false, "HTTP 400"},
                                           StatusCase{404, "missing", false, "HTTP 404"},
                                           StatusCase{500, "", false, "HTTP 500"}),
                         [](const ::testing::TestParamInfo<StatusCase>& param) {
                             // Test names in a suite must be unique, and they are here because no
                             // status occurs twice: 204 becomes Status204.
                             return "Status" + std::to_string(param.param.status);
                         });

TEST(CurlHttpClientThreadedPost, SendsItsBodyWithItsMediaTypeAndGetsTheStatus) {
    LocalHttpServer server([](const httplib::Request&, httplib::Response& response, int) { response.status = 204; });
    CurlHttpClient client;
    Answer answer;
    // Past 1 KiB, where libcurl would otherwise wait for a "100 Continue" first.
    const std::string body = "{\"events\":\"" + std::string(4096, 'x') + "\"}";
    client.post(server.url() + "/mp/collect?api_secret=Kq9z", body, "application/json", answer.callback());
    const std::optional<HttpResult> result = answer.wait();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok);
    EXPECT_EQ(result->status, 204);
    const auto hits = server.hits();
    // Stops the test here if the count is wrong, since the lines below index the first hit. It
    // also shows that the POST was sent once.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].method, "POST");
    // The server's path excludes the query, so the parameter in the address above doesn't appear
    // here.
    EXPECT_EQ(hits[0].path, "/mp/collect");
    EXPECT_EQ(hits[0].body, body);
    EXPECT_EQ(hits[0].contentType, "application/json");
}

TEST(CurlHttpClientThreadedPost, NoSecretOfTheAddressReachesTheLog) {
    engine::log::setConsoleEnabled(false);
    // Declared outside the inner block so that it outlives the client and also catches what is
    // logged while the client is destroyed.
    engine::ScopedLogCapture log;
    {
        CurlHttpClient client;
        // Stopping first makes the client drop the request, which is the path that logs its
        // address; no server is needed at that port.
        client.stop();
        client.post("http://127.0.0.1:9/mp/collect?api_secret=Kq9z", "{}", "application/json",
                    [](const HttpResult&) {});
    }
    EXPECT_TRUE(log->contains("request after stop() dropped"));
    // Shows that the address did reach the log in its masked form. Without this, the check for the
    // missing value would also pass on a log that left the address out.
    EXPECT_TRUE(log->contains("api_secret=(hidden)"));
    EXPECT_FALSE(log->contains("Kq9z"));
}

TEST(CurlHttpClientThreadedFailures, RefusedConnectionIsANetworkError) {
    engine::log::setConsoleEnabled(false);
    CurlHttpClient client;
    Answer answer;
    // closedPort() starts a server, reads its port and shuts it down before returning, so the
    // connection finds no listener.
    client.get("http://127.0.0.1:" + std::to_string(testhttp::closedPort()) + "/", answer.callback());

    const std::optional<HttpResult> result = answer.wait();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok);
    // Status 0 means that no HTTP answer came; the reason is in the error text.
    EXPECT_EQ(result->status, 0);
    EXPECT_FALSE(result->error.empty());
}

TEST(CurlHttpClientThreadedFailures, ServerThatNeverAnswersTimesOut) {
    engine::log::setConsoleEnabled(false);
    LocalHttpServer server;
    // Set before the request is made, so the handler records the hit and then blocks. The server's
    // destructor releases it, after the client, declared later, is already gone.
    server.hang();
    CurlHttpClient client;
    Answer answer;
    // Taken before the request starts, so the measured time covers the whole 200 ms limit. The 5 s
    // upper bound is below the 10 s that Answer waits, which tells the client's time-out from the
    // test's own.
    const auto start = std::chrono::steady_clock::now();
    client.get(server.url() + "/", answer.callback(), platform::HttpOptions{200ms});

    const std::optional<HttpResult> result = answer.wait();
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->status, 0);
    EXPECT_NE(result->error.find("timed out"), std::string::npos) << result->error;
    EXPECT_GE(waited, 200ms);
    EXPECT_LT(waited, 5s);
}

TEST(CurlHttpClientThreadedFailures, OnlyHttpAndHttpsAreFetched) {
    engine::log::setConsoleEnabled(false);
    CurlHttpClient client;
    Answer answer;
    // A client that allowed this scheme could return a local file's text, hence the check for an
    // empty body as well as a failure.
    client.get("file:///etc/hostname", answer.callback());

    const std::optional<HttpResult> result = answer.wait();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok);
    EXPECT_TRUE(result->body.empty());
    EXPECT_FALSE(result->error.empty());
}

TEST(CurlHttpClientThreadedBodies, ALongResponseTextIsCutTo64KiBAndTheStatusAloneDecides) {
    engine::log::setConsoleEnabled(false);
    constexpr std::size_t kKept = 64 * 1024;
    struct Case {
        int status;
        std::size_t bodyBytes;
        bool ok;
        std::string error;
    };
    // The sizes are one byte over 1 MiB, 3 MiB, and exactly 64 KiB, where nothing needs cutting.
    // The 500 shows that a long text doesn't change how a failure is reported.
    for (const Case& c : {Case{200, (std::size_t{1} << 20) + 1, true, ""}, Case{200, 3 << 20, true, ""},
                          Case{200, kKept, true, ""}, Case{500, 3 << 20, false, "HTTP 500"}}) {
        SCOPED_TRACE("status " + std::to_string(c.status) + ", " + std::to_string(c.bodyBytes) + " bytes");
        std::string body(c.bodyBytes, 'x');
        // Puts a changing letter at every thousandth byte: a at 0, b at 1000, and a again at
        // 26000. In a body of x alone, a kept piece from the wrong place would look right.
        for (std::size_t i = 0; i < body.size(); i += 1000) body[i] = static_cast<char>('a' + (i / 1000) % 26);
        LocalHttpServer server([&](const httplib::Request&, httplib::Response& response, int) {
            response.status = c.status;
            response.set_content(body, "text/plain");
        });
        CurlHttpClient client;
        Answer answer;
        client.get(server.url() + "/", answer.callback());

        const std::optional<HttpResult> result = answer.wait();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->ok, c.ok);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->error, c.error);
        // Cutting the text is the client's own choice and must not be reported as a broken
        // transfer.
        EXPECT_FALSE(result->networkFailed);
        ASSERT_EQ(result->body.size(), kKept);
        EXPECT_EQ(result->body, body.substr(0, kKept)) << "the text must be its first 64 KiB";
        // A single hit shows that the client didn't repeat the request after cutting the text.
        EXPECT_EQ(server.hits().size(), 1u);
    }
}

TEST(CurlHttpClientThreadedBodies, AnAnswerCutShortAfterItsStatusStillCountsByThatStatus) {
    engine::log::setConsoleEnabled(false);
    struct Case {
        int status;
        bool ok;
    };
    for (const Case& c : {Case{200, true}, Case{500, false}}) {
        SCOPED_TRACE(c.status);
        // These three are used by the server's threads, so they are declared before the server and
        // destroyed after it.
        std::mutex mutex;
        std::condition_variable changed;
        bool finished = false;
        // The status and a first piece of text come at once; the rest never does before the client gives up.
        LocalHttpServer server([&](const httplib::Request&, httplib::Response& response, int) {
            response.status = c.status;
            response.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
                // The first call has offset 0 and sends 7 bytes. The next comes with offset 7,
                // waits until the test is finished or 10 s have passed, and returns false to break
                // off the response.
                if (offset == 0) return sink.write("partial", 7);
                std::unique_lock lock(mutex);
                changed.wait_for(lock, 10s, [&] { return finished; });
                return false;
            });
        });
        CurlHttpClient client;
        Answer answer;
        // The 300 ms limit is far shorter than the provider's 10 s wait, so the client gives up
        // first, with the status and "partial" already received.
        client.get(server.url() + "/", answer.callback(), platform::HttpOptions{300ms});

        const std::optional<HttpResult> result = answer.wait();
        {
            // Set under the mutex so that the provider can't miss the change between testing the
            // flag and going to sleep. This comes before the first ASSERT because an early return
            // would otherwise leave the server's shutdown waiting for the provider.
            std::lock_guard lock(mutex);
            finished = true;
        }
        changed.notify_all();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->ok, c.ok);
        // Stays true even for the 200: the flag records the broken transfer, while ok follows the
        // status.
        EXPECT_TRUE(result->networkFailed);
        EXPECT_EQ(result->body, "partial");
        if (c.ok) {
            EXPECT_TRUE(result->error.empty()) << result->error;
        } else {
            EXPECT_NE(result->error.find("timed out"), std::string::npos)
                << "the network's reason, not the status: " << result->error;
        }
        client.stop();
        server.stop();
    }
}

TEST(CurlHttpClientThreadedConcurrency, HangingRequestDoesNotHoldBackAnother) {
    engine::log::setConsoleEnabled(false);
    LocalHttpServer stuck;
    stuck.hang();
    LocalHttpServer quick;
    CurlHttpClient client;
    Answer never;
    Answer answer;
    client.get(stuck.url() + "/", never.callback());
    // The server records a hit before it blocks, so from here the first request is known to be
    // open when the second one starts.
    ASSERT_TRUE(stuck.waitForHits(1));
    client.get(quick.url() + "/", answer.callback());

    const std::optional<HttpResult> result = answer.wait();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->ok);
    // The quick request leaves the worker's books just after its callback; the hanging one stays.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (client.pending() > 1u && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(client.pending(), 1u);
}

TEST(CurlHttpClientThreadedConcurrency, StoppingDropsOpenRequestsWithoutCallingThem) {
    engine::log::setConsoleEnabled(false);
    LocalHttpServer server;
    server.hang();
    // Serves as a probe for the callback's lifetime: the lambda below holds a copy, so the count
    // falls back to 1 only when the client has destroyed it.
    auto kept = std::make_shared<int>(0);
    bool called = false;
    {
        CurlHttpClient client;
        client.get(server.url() + "/", [&called, kept](const HttpResult&) { called = true; });
        // Makes sure that stop() meets a request already at the server, not one still waiting to
        // be sent.
        ASSERT_TRUE(server.waitForHits(1));
        const auto start = std::chrono::steady_clock::now();
        client.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "stop() waited for the server";
        EXPECT_EQ(kept.use_count(), 1) << "the dropped callback was not destroyed by stop()";

        // Opened after stop(), so the message found below belongs to the late request and not to
        // the one that was dropped while open.
        engine::ScopedLogCapture log;
        client.get(server.url() + "/", [&called](const HttpResult&) { called = true; });
        EXPECT_TRUE(log->contains("request after stop() dropped"));
    }
    // Checked after the inner block, so a callback run by the client's destructor would be noticed
    // too.
    EXPECT_FALSE(called);
}
