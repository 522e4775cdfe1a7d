#pragma once
// An HTTP client that counts the requests it has open, so that the simulator knows when the game is
// waiting on the network: the network answers in wall time, and the virtual clock would otherwise race
// past a postback before the server has even seen it.
//
// The count outlives the client (the hub owns the client and may go first), so the simulator holds the
// Watch, not the client.
//
// Threading: get() from any thread; the count is safe to read from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/http/HttpClient.h"

namespace sim {

class WatchedHttpClient final : public platform::HttpClient {
public:
    class Watch {
    public:
        [[nodiscard]] std::size_t open() const;
        // Every request ever sent through the client.
        [[nodiscard]] std::size_t sent() const;
        // True when nothing is open, at once or within `timeout`.
        bool waitIdle(std::chrono::steady_clock::duration timeout) const;

    private:
        friend class WatchedHttpClient;
        void started();
        void ended();

        mutable std::mutex mutex_;
        mutable std::condition_variable idle_;
        std::size_t open_ = 0;
        std::size_t sent_ = 0;
    };

    explicit WatchedHttpClient(std::unique_ptr<platform::HttpClient> inner);
    ~WatchedHttpClient() override;

    void get(const std::string& url, platform::HttpCallback done, platform::HttpOptions options = {}) override;

    [[nodiscard]] std::shared_ptr<const Watch> watch() const { return watch_; }

private:
    std::shared_ptr<Watch> watch_ = std::make_shared<Watch>();
    std::unique_ptr<platform::HttpClient> inner_;
};

}  // namespace sim
