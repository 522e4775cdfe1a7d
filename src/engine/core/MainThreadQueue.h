#pragma once
// Hands work from other threads (ad network and analytics callbacks, the HTTP client) to the frame-loop
// thread, which runs it in its main-thread-queue step. post() is safe from any thread; drain() belongs to
// the frame-loop thread.

#include <chrono>
#include <condition_variable>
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

    // Blocks until a job is queued or the time-out has passed; whether one is queued. For a frame loop
    // on a virtual clock, which would otherwise run frames ahead of an answer it is waiting for.
    bool waitForJob(std::chrono::steady_clock::duration timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable posted_;
    std::vector<std::function<void()>> queued_;
    std::vector<std::function<void()>> running_;  // kept between drains so its storage is reused
};

}  // namespace engine
