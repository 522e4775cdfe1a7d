/*
 * Runs posted callbacks one at a time on a dedicated thread, earliest due time first. post() and
 * stop() change a shared State under its mutex and signal `wake`; run() sleeps on that, takes the
 * top job and executes it with the mutex released, then signals `idle` for waitIdle() once the
 * queue is empty. The thread holds its own reference to State and touches nothing else of the
 * worker, so it can finish even after the object is gone.
 */
#include "platform/ads/TimedWorker.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <queue>
#include <vector>

#include "engine/io/Log.h"

namespace platform {

struct TimedWorker::State {
    struct Job {
        Clock::time_point due;
        std::uint64_t sequence;
        std::function<void()> work;
    };
    struct Later {
        bool operator()(const Job& a, const Job& b) const {
            // priority_queue keeps its greatest element on top, so "greater" here means "runs
            // later". Two jobs due at the same instant with sequences 4 and 5 come out as 4, then
            // 5.
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    mutable std::mutex mutex;
    std::condition_variable wake;
    mutable std::condition_variable idle;
    std::priority_queue<Job, std::vector<Job>, Later> jobs;
    std::uint64_t nextSequence = 0;
    bool running = false;  // a job is executing right now
    bool stopping = false;
    std::string name;
};

TimedWorker::TimedWorker(std::string name) : name_(std::move(name)), state_(std::make_shared<State>()) {
    // Set before the thread starts, because run() reads it without taking the mutex.
    state_->name = name_;
    thread_ = std::thread([state = state_] { run(state); });
    threadId_ = thread_.get_id();
}

TimedWorker::~TimedWorker() {
    stop();
}

void TimedWorker::post(std::function<void()> job, Clock::duration delay) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->jobs.push({Clock::now() + delay, state_->nextSequence++, std::move(job)});
    }
    state_->wake.notify_one();
}

void TimedWorker::stop() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->jobs = {};
    }
    state_->wake.notify_all();
    state_->idle.notify_all();
    if (!thread_.joinable()) return;
    if (isWorkerThread()) {
        engine::log::error(name_ +
                           ": stopped from its own callback thread; the owner was destroyed inside one of "
                           "its callbacks, which it cannot survive cleanly");
        thread_.detach();
        return;
    }
    thread_.join();
}

std::size_t TimedWorker::pending() const {
    std::lock_guard lock(state_->mutex);
    return state_->jobs.size() + (state_->running ? 1 : 0);
}

bool TimedWorker::waitIdle(Clock::duration timeout) const {
    std::unique_lock lock(state_->mutex);
    // Stopping counts as idle too, so a waiter is released with true when stop() is called.
    return state_->idle.wait_for(lock, timeout,
                                 [&] { return state_->stopping || (state_->jobs.empty() && !state_->running); });
}

void TimedWorker::run(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    while (!state->stopping) {
        if (state->jobs.empty()) {
            state->wake.wait(lock);
            continue;
        }
        const auto due = state->jobs.top().due;
        if (Clock::now() < due) {
            // post() can end this wait early; the loop then reads the top again, so a new job due
            // in 1 s overtakes one due in 5 s.
            state->wake.wait_until(lock, due);
            continue;
        }
        // top() only gives const access. Moving `work` out leaves `due` and `sequence` as they
        // were, so pop() still compares valid keys.
        auto work = std::move(const_cast<State::Job&>(state->jobs.top()).work);
        state->jobs.pop();
        state->running = true;
        // Released while the job runs, so the job itself can call post() or stop(), which lock the
        // same mutex.
        lock.unlock();
        try {
            work();
        } catch (const std::exception& e) {
            engine::log::error(state->name + ": a callback threw: " + e.what());
        } catch (...) {
            engine::log::error(state->name + ": a callback threw an unknown exception");
        }
        work = nullptr;  // captured state dies here, outside the lock
        lock.lock();
        state->running = false;
        if (state->jobs.empty()) state->idle.notify_all();
    }
    state->running = false;
    state->idle.notify_all();
}

}  // namespace platform
