/*
 * Jobs pass through two vectors: post() appends to queued_ under the mutex, and drain() swaps that
 * batch into running_ and runs it unlocked. The mutex guards queued_; running_ belongs to the
 * draining thread.
 */
#include "engine/core/MainThreadQueue.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/io/Log.h"

namespace engine {

void MainThreadQueue::post(std::function<void()> job) {
    if (!job) return;
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(job));
    }
    posted_.notify_all();
}

std::size_t MainThreadQueue::drain() {
    // running_ holds jobs only while a drain walks it, so this catches a job that calls drain(); a
    // swap then would replace the vector under the loop.
    if (!running_.empty()) {
        log::error("MainThreadQueue::drain called from inside a job; the nested drain does nothing");
        return 0;
    }
    {
        // Only the swap happens under the lock: jobs run unlocked, so they may post.
        std::lock_guard lock(mutex_);
        running_.swap(queued_);
    }
    std::size_t ran = 0;
    for (auto& job : running_) {
        try {
            job();
        } catch (const std::exception& ex) {
            log::error(std::string("MainThreadQueue: a job threw: ") + ex.what());
        } catch (...) {
            log::error("MainThreadQueue: a job threw an exception of unknown type");
        }
        ++ran;
    }
    running_.clear();
    return ran;
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

bool MainThreadQueue::waitForJob(std::chrono::steady_clock::duration timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a job already queued returns at once.
    return posted_.wait_for(lock, timeout, [this] { return !queued_.empty(); });
}

}  // namespace engine
