#pragma once
// The browser build's HTTP client: the page's fetch(). The page has one thread; each answer comes back
// from the browser's event loop between frames, and its callback runs there, so callers hop to the frame
// loop through the main-thread queue exactly as they do with the desktop's worker-thread client.
//
// What the browser refuses (a cross-origin answer without CORS headers, a mixed-content address) is a
// network failure, as is a time-out (HttpOptions::timeout, through an AbortController). Redirects are not
// followed. Only "http" and "https" addresses are fetched. A runtime without fetch (node as the test
// runner) fails every request.
//
// A client destroyed (or stopped) with requests in flight drops their callbacks uncalled.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/http/HttpClient.h"

namespace platform {

class FetchHttpClient final : public HttpClient {
public:
    explicit FetchHttpClient(std::string name = "HttpClient");
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    void get(const std::string& url, HttpCallback done, HttpOptions options = {}) override;
    void post(const std::string& url, std::string body, std::string contentType, HttpCallback done,
              HttpOptions options = {}) override;
    void stop();

    // Requests in flight.
    [[nodiscard]] std::size_t pending() const;

    // Where the page's fetch reports back (exported to the page's script); not for callers.
    static void finished(int id, int status, const std::uint8_t* body, std::size_t length, const char* error);

private:
    void submit(const char* method, const std::string& url, const std::string* body, const std::string& contentType,
                HttpCallback done, HttpOptions options);

    std::string name_;
    std::uint64_t owner_;  // the key of this client's requests in the table of requests in flight
};

}  // namespace platform
