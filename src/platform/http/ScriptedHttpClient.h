#pragma once
// The HTTP client of tests: records every request and answers it with the next scripted result — at once
// on the caller's thread, from a thread of its own (to test the hop to the frame loop), or only when the
// test releases it (a server that has not answered yet). Thread-safe.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/HttpClient.h"

namespace platform {

class ScriptedHttpClient final : public HttpClient {
public:
    enum class Answer { Immediately, OwnThread, Held };

    struct Request {
        std::string url;
        HttpOptions options;
        std::string method = "GET";
        // A POST's content and its media type.
        std::string body;
        std::string contentType;

        bool operator==(const Request&) const = default;
    };

    explicit ScriptedHttpClient(Answer answer = Answer::Immediately);
    // Joins the answering threads; held requests are dropped unanswered.
    ~ScriptedHttpClient() override;
    ScriptedHttpClient(const ScriptedHttpClient&) = delete;
    ScriptedHttpClient& operator=(const ScriptedHttpClient&) = delete;

    // A server's answer with this status, judged (and its text cut) as the real client does it.
    [[nodiscard]] static HttpResult status(int code, std::string body = {});
    // A request that got no answer at all (refused, unreachable, timed out).
    [[nodiscard]] static HttpResult networkError(std::string error);

    // Answers for the coming requests, in order, after those still scripted; once they are used up every
    // request gets the fallback (status 200 with an empty text unless set).
    void script(std::vector<HttpResult> results);
    void setFallback(HttpResult result);
    void setAnswer(Answer answer);

    void get(const std::string& url, HttpCallback done, HttpOptions options = {}) override;
    void post(const std::string& url, std::string body, std::string contentType, HttpCallback done,
              HttpOptions options = {}) override;

    [[nodiscard]] std::vector<Request> requests() const;
    [[nodiscard]] std::size_t held() const;
    // Answers the held requests in the order they came, on the calling thread; returns how many.
    std::size_t releaseHeld();
    // Joins the answering threads, so that every own-thread answer has been given.
    void waitForAnswers();

private:
    void respond(Request request, HttpCallback done);

    struct Held {
        HttpCallback done;
        HttpResult result;
    };

    mutable std::mutex mutex_;
    Answer answer_;
    std::deque<HttpResult> script_;
    HttpResult fallback_;
    std::vector<Request> requests_;
    std::deque<Held> held_;
    std::vector<std::thread> answerers_;
};

}  // namespace platform
