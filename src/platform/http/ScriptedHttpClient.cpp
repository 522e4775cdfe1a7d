/*
 * Answers requests from a script instead of a network and records each one for inspection. get()
 * and post() both lead to respond(), which picks the result under the mutex and then calls back at
 * once, starts a thread or stores the pair for releaseHeld(). The mutex guards all the mutable
 * state, and callbacks run without it, so they may use the client again.
 */
#include "platform/http/ScriptedHttpClient.h"

#include <utility>

namespace platform {

ScriptedHttpClient::ScriptedHttpClient(Answer answer) : answer_(answer), fallback_(status(200)) {}

ScriptedHttpClient::~ScriptedHttpClient() {
    waitForAnswers();
}

HttpResult ScriptedHttpClient::status(int code, std::string body) {
    HttpResult r;
    r.status = code;
    r.body = std::move(body);
    if (r.body.size() > kMaxBodyBytes) r.body.resize(kMaxBodyBytes);
    r.ok = code > 0 && code < 400;
    if (!r.ok) r.error = "HTTP " + std::to_string(code);
    return r;
}

HttpResult ScriptedHttpClient::networkError(std::string error) {
    return HttpResult{false, 0, {}, std::move(error), true};
}

void ScriptedHttpClient::script(std::vector<HttpResult> results) {
    std::lock_guard lock(mutex_);
    for (HttpResult& r : results) script_.push_back(std::move(r));
}

void ScriptedHttpClient::setFallback(HttpResult result) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(result);
}

void ScriptedHttpClient::setAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void ScriptedHttpClient::get(const std::string& url, HttpCallback done, HttpOptions options) {
    respond({url, options, "GET", {}, {}}, std::move(done));
}

void ScriptedHttpClient::post(const std::string& url, std::string body, std::string contentType, HttpCallback done,
                              HttpOptions options) {
    respond({url, options, "POST", std::move(body), std::move(contentType)}, std::move(done));
}

// The result is taken when the request arrives, not when it is answered, so held and threaded
// requests also use up the script in request order.
void ScriptedHttpClient::respond(Request request, HttpCallback done) {
    HttpResult result;
    Answer answer{};
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
        if (script_.empty()) {
            result = fallback_;
        } else {
            result = std::move(script_.front());
            script_.pop_front();
        }
        // Copied under the lock, so a concurrent setAnswer() affects later requests only.
        answer = answer_;
        if (answer == Answer::Held) {
            held_.push_back({std::move(done), std::move(result)});
            return;
        }
        if (answer == Answer::OwnThread) {
            answerers_.emplace_back([done = std::move(done), result = std::move(result)] { done(result); });
            return;
        }
    }
    done(result);
}

std::vector<ScriptedHttpClient::Request> ScriptedHttpClient::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t ScriptedHttpClient::held() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

// Requests that a callback sends while answers are held land in the fresh queue and wait for the
// next call; the count covers only those taken here.
std::size_t ScriptedHttpClient::releaseHeld() {
    std::deque<Held> answering;
    {
        std::lock_guard lock(mutex_);
        answering.swap(held_);
    }
    for (Held& h : answering) h.done(h.result);
    return answering.size();
}

void ScriptedHttpClient::waitForAnswers() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(answerers_);
    }
    // Joined without the lock, since a callback still running may need the mutex, for example to
    // call requests().
    for (std::thread& t : threads) t.join();
}

}  // namespace platform
