#pragma once
// Our own face of an HTTP client: GET and POST requests with one result each. Implementations:
// CurlHttpClient (libcurl on a worker thread of its own), FetchHttpClient (the browser build's fetch) and
// ScriptedHttpClient (tests).
//
// Threading: get() and post() are safe from any thread. The callback runs exactly once per request, on whatever thread
// the client likes (the curl client's worker; the scripted client's caller, possibly before get() returns),
// so callers that touch objects hop to the frame loop themselves (engine::MainThreadQueue). A client that is
// destroyed with requests still open drops their callbacks without calling them.
//
// No retries and no redirects are followed here: whoever sends decides what to do with an answer.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Response texts are kept up to this many bytes; the rest is read and dropped. A long text never fails a
// request: the status alone says how the server took it.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024;

struct HttpResult {
    // The server answered with a status below 400, also when the network broke off the rest of the
    // answer afterwards: the server has taken the request either way.
    bool ok = false;
    int status = 0;     // the HTTP status; 0 when no answer came
    std::string body;   // the first kMaxBodyBytes bytes of the response text
    std::string error;  // empty when ok; otherwise the network error when there was one, else "HTTP <status>"
    // The transfer did not end cleanly: no answer at all, or an answer cut short.
    bool networkFailed = false;

    bool operator==(const HttpResult&) const = default;
};

struct HttpOptions {
    // The whole request (connecting included) must finish within this; zero waits as long as it takes.
    std::chrono::milliseconds timeout{0};

    bool operator==(const HttpOptions&) const = default;
};

using HttpCallback = std::function<void(const HttpResult&)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void get(const std::string& url, HttpCallback done, HttpOptions options = {}) = 0;
    // Sends `body` as the request's content, of the media type `contentType`. A client that only fetches
    // (the doubles of callers that only ever GET) answers at once with a failed result and a warning.
    virtual void post(const std::string& url, std::string body, std::string contentType, HttpCallback done,
                      HttpOptions options = {});
};

// The platform's own client, `name` naming it in the log: libcurl on the desktop (CurlHttpClient), the
// browser's fetch in the web build (FetchHttpClient).
[[nodiscard]] std::unique_ptr<HttpClient> makeSystemHttpClient(std::string name);

// Percent-encodes everything but the unreserved characters of RFC 3986 (letters, digits, "-", "_", ".",
// "~"), byte by byte with upper-case hexadecimal digits; a space becomes "%20". Safe for query values and
// path pieces alike.
[[nodiscard]] std::string percentEncode(std::string_view text);

// `url` as it may be written to the log: the value of a query parameter that carries a secret
// ("api_secret") is replaced by "(hidden)". Everything else stays as it is.
[[nodiscard]] std::string urlForLog(std::string_view url);

}  // namespace platform
