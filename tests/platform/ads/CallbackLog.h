#pragma once
// Collects callbacks arriving on any thread, in order, with the thread each came from, and lets a test
// wait (with a generous time-out) until enough have come.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform::test {

class CallbackLog {
public:
    void add(std::string event) {
        // Notify while holding the lock: a waiter that wakes may end the test and destroy this log at once,
        // so the worker must be done with the condition variable before the waiter can return.
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        threads_.insert(std::this_thread::get_id());
        changed_.notify_all();
    }

    // True once `event` has come `times` times; false after the time-out.
    bool waitFor(const std::string& event, int times = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout,
                                 [&] { return std::count(events_.begin(), events_.end(), event) >= times; });
    }

    [[nodiscard]] std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    [[nodiscard]] int count(const std::string& event) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }
    [[nodiscard]] std::set<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
        threads_.clear();
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
    std::set<std::thread::id> threads_;
};

}  // namespace platform::test
