#pragma once
// One worker thread with a queue of jobs, each due at a moment of real (steady) time. The desktop ad
// network answers from it the way a mobile ad SDK answers from its own thread, so the game's
// thread-hopping is exercised for real.
//
// Jobs due at the same moment run in the order they were posted. stop() (and the destructor) drops the
// jobs still waiting and joins the thread: once it returns, no job runs any more.
//
// Thread-safety: post(), idle queries and stop() are safe from any thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class TimedWorker {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimedWorker(std::string name);
    ~TimedWorker();
    TimedWorker(const TimedWorker&) = delete;
    TimedWorker& operator=(const TimedWorker&) = delete;

    // Queues `job` to run once `delay` has passed. Ignored after stop().
    void post(std::function<void()> job, Clock::duration delay = Clock::duration::zero());

    // Drops the waiting jobs and ends the thread. Called from a job itself (someone destroyed the owner
    // from its own callback) it cannot join; it then lets the thread end after that job and logs it.
    void stop();

    [[nodiscard]] bool isWorkerThread() const { return std::this_thread::get_id() == threadId_; }
    [[nodiscard]] std::thread::id threadId() const { return threadId_; }

    // Number of jobs waiting or running.
    [[nodiscard]] std::size_t pending() const;

    // Blocks until no job waits or runs, or `timeout` has passed; true when idle. For tests.
    bool waitIdle(Clock::duration timeout) const;

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::string name_;
    // Shared with the thread so that a thread that had to be detached never touches freed memory.
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace platform
