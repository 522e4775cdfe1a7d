#include "app/sim/WatchedHttpClient.h"

#include <utility>

namespace sim {

std::size_t WatchedHttpClient::Watch::open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t WatchedHttpClient::Watch::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

bool WatchedHttpClient::Watch::waitIdle(std::chrono::steady_clock::duration timeout) const {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return open_ == 0; });
}

void WatchedHttpClient::Watch::started() {
    std::lock_guard lock(mutex_);
    ++open_;
    ++sent_;
}

void WatchedHttpClient::Watch::ended() {
    {
        std::lock_guard lock(mutex_);
        --open_;
    }
    idle_.notify_all();
}

WatchedHttpClient::WatchedHttpClient(std::unique_ptr<platform::HttpClient> inner) : inner_(std::move(inner)) {}

// The inner client drops the callbacks of requests still open, so their count would never come down: a
// client that is gone has nothing open any more.
WatchedHttpClient::~WatchedHttpClient() {
    inner_.reset();
    std::lock_guard lock(watch_->mutex_);
    watch_->open_ = 0;
    watch_->idle_.notify_all();
}

void WatchedHttpClient::get(const std::string& url, platform::HttpCallback done, platform::HttpOptions options) {
    watch_->started();
    // The answer is handed on before the request counts as ended, so that once nothing is open every
    // answer is already on its way to the frame loop.
    inner_->get(
        url,
        [watch = watch_, done = std::move(done)](const platform::HttpResult& result) {
            if (done) done(result);
            watch->ended();
        },
        options);
}

}  // namespace sim
