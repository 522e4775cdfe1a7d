#pragma once
// Our own face of an HTTP client: GET requests with one result each. Two implementations: CurlHttpClient
// (libcurl on a worker thread of its own) and ScriptedHttpClient (tests).
//
// Threading: get() is safe from any thread. The callback runs exactly once per request, on whatever thread
// the client likes (the curl client's worker; the scripted client's caller, possibly before get() returns),
// so callers that touch objects hop to the frame loop themselves (engine::MainThreadQueue). A client that is
// destroyed with requests still open drops their callbacks without calling them.
//
// No retries and no redirects are followed here: whoever sends decides what to do with an answer.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct HttpResult {
    // The request completed without a network error and the server answered with a status below 400.
    bool ok = false;
    int status = 0;     // the HTTP status; 0 when no answer came
    std::string body;   // the response text, as received
    std::string error;  // empty when ok; otherwise the network error, or "HTTP <status>"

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
};

// Percent-encodes everything but the unreserved characters of RFC 3986 (letters, digits, "-", "_", ".",
// "~"), byte by byte with upper-case hexadecimal digits; a space becomes "%20". Safe for query values and
// path pieces alike.
[[nodiscard]] std::string percentEncode(std::string_view text);

}  // namespace platform
