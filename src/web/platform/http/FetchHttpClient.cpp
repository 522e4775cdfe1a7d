/*
 * Hands requests to the page's fetch and matches each answer to its callback by number. get() and
 * post() go through submit(), which files the callback in a table shared by all clients and passes
 * the script an integer id. The script later calls kestrel_fetch_finished, and finished() takes
 * the entry out and runs the callback. An answer whose entry has gone is dropped, so stop() has
 * only to erase entries.
 */
#include "web/platform/http/FetchHttpClient.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "engine/io/Log.h"

namespace {

struct InFlight {
    std::uint64_t owner;
    std::string name;
    platform::HttpCallback done;
};

std::map<int, InFlight>& inFlight() {
    static std::map<int, InFlight> requests;
    return requests;
}

int nextRequestId = 1;
std::uint64_t nextOwner = 1;

}  // namespace

// Starts one fetch; its end reaches kestrel_fetch_finished. `bodyLength` < 0: no body.
// clang-format off
EM_JS(void, kestrel_fetch_start, (int id, const char* method, const char* url, const char* body, int bodyLength,
                                  const char* contentType, int timeoutMs), {
    const init = {method: UTF8ToString(method), redirect: "manual", cache: "no-store", credentials: "omit"};
    if (bodyLength >= 0) {
        // slice copies the bytes out of the heap; the C++ string they come from is gone once
        // post() returns, while fetch may still be sending.
        init.body = HEAPU8.slice(body, body + bodyLength);
        init.headers = {"Content-Type": UTF8ToString(contentType)};
    }
    let timer = null;
    const finish = (status, bytes, error) => {
        if (timer !== null) clearTimeout(timer);
        const length = bytes ? bytes.length : 0;
        const data = _malloc(Math.max(1, length));
        if (bytes) HEAPU8.set(bytes, data);
        const text = allocateUTF8(error);
        _kestrel_fetch_finished(id, status, data, length, text);
        _free(text);
        _free(data);
    };
    if (typeof fetch !== "function") {
        // Reported on a later turn of the event loop, so the callback does not run while submit()
        // is still on the stack.
        setTimeout(() => finish(0, null, "this runtime has no fetch"), 0);
        return;
    }
    if (timeoutMs > 0 && typeof AbortController !== "undefined") {
        const controller = new AbortController();
        init.signal = controller.signal;
        // The timer runs until finish clears it, so it covers reading the body as well as waiting
        // for the response.
        timer = setTimeout(() => controller.abort(), timeoutMs);
    }
    fetch(UTF8ToString(url), init).then(
        response => {
            if (response.type === "opaqueredirect") return finish(0, null, "a redirect, not followed");
            return response.arrayBuffer().then(
                buffer => finish(response.status, new Uint8Array(buffer), ""),
                e => finish(response.status, null, "the answer broke off: " + e));
        },
        e => finish(0, null, e && e.name === "AbortError" ? "timed out" : "the browser refused or failed: " + e));
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void kestrel_fetch_finished(int id, int status, const std::uint8_t* body, int length,
                                                            const char* error) {
    platform::FetchHttpClient::finished(id, status, body, static_cast<std::size_t>(std::max(0, length)), error);
}

namespace platform {

FetchHttpClient::FetchHttpClient(std::string name) : name_(std::move(name)), owner_(nextOwner++) {}

FetchHttpClient::~FetchHttpClient() {
    stop();
}

void FetchHttpClient::get(const std::string& url, HttpCallback done, HttpOptions options) {
    submit("GET", url, nullptr, {}, std::move(done), options);
}

void FetchHttpClient::post(const std::string& url, std::string body, std::string contentType, HttpCallback done,
                           HttpOptions options) {
    // An empty body is still a body: it goes out with length 0 and its content type, while get()
    // passes null, which becomes -1.
    submit("POST", url, &body, contentType, std::move(done), options);
}

void FetchHttpClient::submit(const char* method, const std::string& url, const std::string* body,
                             const std::string& contentType, HttpCallback done, HttpOptions options) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        engine::log::warning(name_ + ": not an http or https address: " + urlForLog(url));
        HttpResult refused;
        refused.error = "not an http or https address";
        refused.networkFailed = true;
        if (done) done(refused);
        return;
    }
    const int id = nextRequestId++;
    inFlight().emplace(id, InFlight{owner_, name_, std::move(done)});
    // Zero or less sets no timer. The cap is the largest int, 2147483647, so a longer timeout
    // cannot wrap when it is narrowed.
    const auto timeoutMs = static_cast<int>(std::min<long long>(options.timeout.count(), 0x7fffffff));
    kestrel_fetch_start(id, method, url.c_str(), body ? body->data() : nullptr,
                        body ? static_cast<int>(body->size()) : -1, contentType.c_str(), timeoutMs);
}

void FetchHttpClient::stop() {
    // The browser's fetch is not aborted; its answer later finds no entry.
    std::erase_if(inFlight(), [this](const auto& entry) { return entry.second.owner == owner_; });
}

std::size_t FetchHttpClient::pending() const {
    return static_cast<std::size_t>(std::count_if(inFlight().begin(), inFlight().end(),
                                                  [this](const auto& e) { return e.second.owner == owner_; }));
}

void FetchHttpClient::finished(int id, int status, const std::uint8_t* body, std::size_t length, const char* error) {
    auto found = inFlight().find(id);
    if (found == inFlight().end()) return;  // its client was stopped or destroyed
    // Taken out of the table before the callback runs, because the callback may start requests or
    // destroy the client. The entry's own copy of the name keeps the log line below independent of
    // the client.
    InFlight request = std::move(found->second);
    inFlight().erase(found);

    HttpResult result;
    result.status = status;
    // Copied because the script frees the buffer after this call; a body beyond kMaxBodyBytes is
    // cut there.
    result.body.assign(reinterpret_cast<const char*>(body), std::min(length, kMaxBodyBytes));
    const std::string networkError = error ? error : "";
    // An HTTP error is not a network failure: 404 without error text gives networkFailed false, ok
    // false and "HTTP 404". Status 0 means no answer came.
    result.networkFailed = status == 0 || !networkError.empty();
    result.ok = status > 0 && status < 400;
    if (!result.ok) result.error = !networkError.empty() ? networkError : "HTTP " + std::to_string(status);
    if (!request.done) return;
    try {
        // A std::exception must not unwind into the script, which still has to free the body and
        // the error text.
        request.done(result);
    } catch (const std::exception& e) {
        engine::log::error(request.name + ": a callback threw: " + e.what());
    }
}

std::unique_ptr<HttpClient> makeSystemHttpClient(std::string name) {
    return std::make_unique<FetchHttpClient>(std::move(name));
}

}  // namespace platform
