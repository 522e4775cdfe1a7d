/*
 * Performs HTTP and HTTPS requests through libcurl, with the transfers driven by one worker thread
 * while other threads queue requests and wake it. submit() places a request in the shared State
 * under its mutex; run() takes the whole queue, turns each request into an easy handle with its
 * own Transfer, drives the handles together and answers the finished ones through their callbacks.
 * stop() sets a flag that run() checks once per round. Callbacks left unanswered then travel back
 * through State, so that the stopping thread can destroy them after joining.
 */
#include "platform/http/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/io/Log.h"

namespace platform {

namespace {

void initCurlOnce() {
    // curl_global_init is not safe to race with itself; every client goes through here first.
    static std::once_flag once;
    // When the lambda throws, the flag stays unset, so the next client tries the initialisation
    // again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl could not be initialised");
        }
    });
}

// What one transfer needs for as long as its easy handle lives. libcurl holds plain pointers to
// the content, the header list, the error text and the object itself, so it must stay at one
// address and outlive the handle. run() keeps it behind a unique_ptr, whose target stays put when
// the map takes it over.
struct Transfer {
    HttpCallback done;
    std::string url;
    std::string body;
    // What a POST sends; libcurl reads it from here while the transfer runs.
    std::string content;
    // Owned here; it stays null for a GET, which curl_slist_free_all accepts.
    curl_slist* headers = nullptr;
    std::array<char, CURL_ERROR_SIZE> errorText{};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() { curl_slist_free_all(headers); }
};

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The inner min keeps the unsigned subtraction from wrapping. With 65000 bytes kept and 1000
    // arriving, room is 65536 - 65000 = 536: 536 bytes are appended, yet 1000 are reported,
    // because libcurl treats a smaller count as a write error and aborts.
    const std::size_t room = kMaxBodyBytes - std::min(transfer->body.size(), kMaxBodyBytes);
    transfer->body.append(data, std::min(bytes, room));
    return bytes;  // all of it taken: what did not fit is dropped, the transfer goes on
}

// Judges by the HTTP status first and by the transfer code second. A 200 whose body broke off is
// ok with networkFailed set and an empty error; a complete 404 fails with "HTTP 404"; with no
// response the status is 0 and the error is the network's. It must run before the easy handle is
// cleaned up, and it empties the transfer's body.
HttpResult resultOf(const std::string& name, CURL* easy, CURLcode code, Transfer& transfer) {
    HttpResult result;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    result.body = std::move(transfer.body);
    result.ok = result.status > 0 && result.status < 400;
    std::string networkError;
    if (code != CURLE_OK) {
        result.networkFailed = true;
        // The buffer can be empty even after a failure; the general text for the code then stands
        // in.
        networkError =
            transfer.errorText[0] != '\0' ? std::string(transfer.errorText.data()) : curl_easy_strerror(code);
    }
    if (result.ok) {
        if (result.networkFailed) {
            engine::log::warning(name + ": the answer (HTTP " + std::to_string(result.status) + ") from " +
                                 urlForLog(transfer.url) + " was cut short: " + networkError);
        }
    } else {
        result.error = result.networkFailed ? std::move(networkError) : "HTTP " + std::to_string(result.status);
    }
    return result;
}

// An exception leaving the worker's thread function would terminate the program, so it ends here
// as a log line. An empty callback ends the same way, since calling it throws
// std::bad_function_call.
void invoke(const std::string& name, const HttpCallback& done, const HttpResult& result) {
    try {
        done(result);
    } catch (const std::exception& e) {
        engine::log::error(name + ": a callback threw: " + e.what());
    } catch (...) {
        engine::log::error(name + ": a callback threw an unknown exception");
    }
}

}  // namespace

struct CurlHttpClient::Request {
    std::string url;
    HttpCallback done;
    HttpOptions options;
    bool post = false;
    std::string content;
    std::string contentType;
};

// Owned jointly by the client and its worker, and freed by whichever lets go last. The mutex
// guards incoming, open, stopping and dropped. The name and the multi handle are set before the
// thread starts and not reassigned, so they are read without it.
struct CurlHttpClient::State {
    using Request = CurlHttpClient::Request;

    State() {
        initCurlOnce();
        multi = curl_multi_init();
        // A throwing constructor skips the destructor, so no null handle reaches
        // curl_multi_cleanup.
        if (!multi) throw std::runtime_error("libcurl could not make a multi handle");
    }
    ~State() { curl_multi_cleanup(multi); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    mutable std::mutex mutex;
    std::vector<Request> incoming;
    std::size_t open = 0;  // requests accepted and not yet answered
    bool stopping = false;
    // Callbacks of requests cut short by stop(); the stopper destroys them on its own thread.
    std::vector<HttpCallback> dropped;
    CURLM* multi = nullptr;
    std::string name;
};

CurlHttpClient::CurlHttpClient(std::string name) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    // The lambda holds its own shared_ptr, which keeps State alive for the worker even after a
    // detach. The name is set before this line because the worker reads it without the lock.
    thread_ = std::thread([state = state_] { run(state); });
    threadId_ = thread_.get_id();
}

CurlHttpClient::~CurlHttpClient() {
    stop();
}

void CurlHttpClient::get(const std::string& url, HttpCallback done, HttpOptions options) {
    submit({url, std::move(done), options, false, {}, {}});
}

void CurlHttpClient::post(const std::string& url, std::string body, std::string contentType, HttpCallback done,
                          HttpOptions options) {
    submit({url, std::move(done), options, true, std::move(body), std::move(contentType)});
}

// Checks stopping and queues under one lock, so a request is either refused or seen by run(),
// which takes the leftovers after its loop. Logging and waking happen once the lock is released.
void CurlHttpClient::submit(Request request) {
    std::optional<std::string> refused;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) {
            refused = std::move(request.url);
        } else {
            state_->incoming.push_back(std::move(request));
            ++state_->open;
        }
    }
    if (refused) {
        engine::log::warning(state_->name + ": request after stop() dropped: " + urlForLog(*refused));
        return;
    }
    curl_multi_wakeup(state_->multi);
}

// Raises the flag, wakes the worker out of its poll and waits for it to finish. A later call finds
// the thread no longer joinable and returns early.
void CurlHttpClient::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    curl_multi_wakeup(state_->multi);
    if (!thread_.joinable()) return;
    // A thread cannot join itself, so the worker is let go instead and finishes on its own share
    // of State.
    if (std::this_thread::get_id() == threadId_) {
        engine::log::error(state_->name +
                           ": stopped from its own callback thread; the client was destroyed inside one of its "
                           "callbacks, which it cannot survive cleanly");
        thread_.detach();
        return;
    }
    thread_.join();
    std::vector<HttpCallback> dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped.swap(state_->dropped);
    }
    dropped.clear();  // whatever the callbacks kept alive goes here, on the stopping thread
}

std::size_t CurlHttpClient::pending() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
}

void CurlHttpClient::run(const std::shared_ptr<State>& state) {
    std::map<CURL*, std::unique_ptr<Transfer>> active;

    // The callback runs without the lock, so it may itself call get(), post() or pending(). The
    // count falls only afterwards, so pending() still includes a request while its callback runs.
    auto answer = [&](const HttpCallback& done, const HttpResult& result) {
        invoke(state->name, done, result);
        std::lock_guard lock(state->mutex);
        --state->open;
    };

    // Turns a queued request into a running transfer. If libcurl refuses at either step, the
    // request is still answered with status 0 and networkFailed, so it does not stay open.
    auto start = [&](State::Request& request) {
        auto transfer = std::make_unique<Transfer>();
        transfer->done = std::move(request.done);
        transfer->url = request.url;
        CURL* easy = curl_easy_init();
        if (!easy) {
            answer(transfer->done, HttpResult{false, 0, {}, "libcurl could not make a request handle", true});
            return;
        }
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        if (request.post) {
            transfer->content = std::move(request.content);
            transfer->headers = curl_slist_append(transfer->headers, ("Content-Type: " + request.contentType).c_str());
            transfer->headers = curl_slist_append(transfer->headers, "Expect:");
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // libcurl does not copy this data, which is why the content was moved into the
            // Transfer first. The explicit size lets a body contain zero bytes; otherwise libcurl
            // would measure it as a C string.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->content.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->content.size()));
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // signals and worker threads don't mix
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText.data());
        if (request.options.timeout.count() > 0) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.options.timeout.count()));
        }
        if (const CURLMcode added = curl_multi_add_handle(state->multi, easy); added != CURLM_OK) {
            // The handle goes before the Transfer it points into, here as in the other places that
            // clean one up.
            curl_easy_cleanup(easy);
            answer(transfer->done, HttpResult{false, 0, {}, curl_multi_strerror(added), true});
            return;
        }
        active.emplace(easy, std::move(transfer));
    };

    for (;;) {
        std::vector<State::Request> fresh;
        {
            std::lock_guard lock(state->mutex);
            // Requests still in incoming are left there; the code after the loop collects their
            // callbacks.
            if (state->stopping) break;
            // Taking the whole queue by swap keeps the lock short; the handles are set up after it
            // is released.
            fresh.swap(state->incoming);
        }
        for (State::Request& request : fresh) start(request);

        int running = 0;
        curl_multi_perform(state->multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(state->multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message dies with the handle's removal, so read it first.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            // Taking the entry out of the map keeps the Transfer alive until the end of this pass,
            // past the handle's cleanup and through the callback.
            auto node = active.extract(easy);
            curl_multi_remove_handle(state->multi, easy);
            if (node.empty()) {
                curl_easy_cleanup(easy);
                continue;
            }
            const HttpResult result = resultOf(state->name, easy, code, *node.mapped());
            curl_easy_cleanup(easy);
            answer(node.mapped()->done, result);
        }
        // Sleeps until a socket is ready, a libcurl timer is due, a wakeup arrives or a second has
        // passed. A wakeup sent before the poll begins still ends it at once, so a request queued
        // after the swap above does not wait out the second.
        curl_multi_poll(state->multi, nullptr, 0, 1000, nullptr);
    }

    std::vector<HttpCallback> dropped;
    // Handles are detached and cleaned up before active.clear() frees the buffers they point to.
    // Only the callbacks are saved, uncalled.
    for (auto& [easy, transfer] : active) {
        curl_multi_remove_handle(state->multi, easy);
        curl_easy_cleanup(easy);
        dropped.push_back(std::move(transfer->done));
    }
    active.clear();
    std::lock_guard lock(state->mutex);
    for (State::Request& request : state->incoming) dropped.push_back(std::move(request.done));
    state->incoming.clear();
    for (HttpCallback& done : dropped) state->dropped.push_back(std::move(done));
    // The dropped requests never pass through answer(), so the count is reset here instead.
    state->open = 0;
}

std::unique_ptr<HttpClient> makeSystemHttpClient(std::string name) {
    return std::make_unique<CurlHttpClient>(std::move(name));
}

}  // namespace platform
