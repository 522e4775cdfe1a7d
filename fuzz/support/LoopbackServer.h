#pragma once
// The partner's server, scripted at the level of bytes: an HTTP server on 127.0.0.1 that reads each
// request and answers it with exactly the reply it was given (status line, headers and body, well-formed
// or not), then closes the connection, so that a reply can never keep the client waiting. It serves one
// connection at a time on a thread of its own.
//
// Thread-safety: every operation is safe from any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fuzz {

class LoopbackServer {
public:
    // Listens on a port of the system's choosing; throws std::runtime_error when it cannot.
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>"
    [[nodiscard]] std::string address() const;
    // What every request gets from now on.
    void setReply(std::string bytes);
    // The request lines ("GET /path?query HTTP/1.1") received since the last call, and forgets them.
    [[nodiscard]] std::vector<std::string> takeRequests();

private:
    void serve();
    void answer(int connection);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::string reply_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace fuzz
