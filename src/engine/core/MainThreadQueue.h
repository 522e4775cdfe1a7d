#pragma once
// Hands work from other threads (ad network and analytics callbacks, the HTTP client) to the frame-loop
// thread, which runs it in its main-thread-queue step. post() is safe from any thread; drain() belongs to
// the frame-loop thread.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    void post(std::function<void()> job);

    // Runs the jobs posted before this call, in the order they were posted. Jobs posted while draining
    // (by another thread or by a job itself) wait for the next drain, so a job that posts itself again
    // can't hold the frame. An exception escaping a job is logged and the next job runs.
    // Returns the number of jobs run.
    std::size_t drain();

    [[nodiscard]] std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queued_;
    std::vector<std::function<void()>> running_;  // kept between drains so its storage is reused
};

}  // namespace engine
