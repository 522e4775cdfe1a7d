#pragma once
// The desktop HTTP client: libcurl's multi interface on one worker thread of its own, so that any number
// of requests run side by side and a slow server never holds the frame loop. Results are handed to the
// callbacks on that worker thread.
//
// Only "http" and "https" addresses are fetched, redirects are not followed (a 3xx status is the answer),
// HTTPS peers are verified as libcurl does by default, and no headers of our own are sent but a POST's
// "Content-Type" (and an empty "Expect", so that a body goes out at once without a 100-continue round). Of a response
// text only the first kMaxBodyBytes are kept, so a misbehaving server cannot fill the memory; the rest is
// read and dropped.
//
// stop() (and the destructor) aborts the transfers in flight and drops their callbacks uncalled; once it
// returns no callback runs any more. Callbacks must not destroy the client that calls them.
//
// Addresses are written to the log through urlForLog, so a secret in a query never reaches it.
//
// Thread-safety: get(), post(), pending() and stop() are safe from any thread.

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "platform/http/HttpClient.h"

namespace platform {

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(std::string name = "HttpClient");
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // After stop() the request is dropped (with a warning) and `done` is never called.
    void get(const std::string& url, HttpCallback done, HttpOptions options = {}) override;
    void post(const std::string& url, std::string body, std::string contentType, HttpCallback done,
              HttpOptions options = {}) override;
    void stop();

    // Requests waiting or in flight.
    [[nodiscard]] std::size_t pending() const;
    [[nodiscard]] std::thread::id workerThreadId() const { return threadId_; }

private:
    struct State;
    struct Request;
    void submit(Request request);
    static void run(const std::shared_ptr<State>& state);

    // Shared with the thread so that a thread that had to be detached never touches freed memory.
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace platform
