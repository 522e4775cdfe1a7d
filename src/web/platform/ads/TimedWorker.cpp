// The browser build's TimedWorker: the page has no threads, so each job is a browser timer that runs on
// the page's one thread between frames. The callbacks the house-ad network delivers this way still go
// through the main-thread queue before they touch the game, as on the desktop.
#include "platform/ads/TimedWorker.h"

#include <emscripten/eventloop.h>

#include <cstdint>
#include <exception>
#include <map>

#include "engine/io/Log.h"

namespace platform {

struct TimedWorker::State {
    std::map<std::uint64_t, std::function<void()>> jobs;  // by sequence: equal delays run in posting order
    std::uint64_t nextSequence = 0;
    bool running = false;
    bool stopping = false;
    std::string name;
};

TimedWorker::TimedWorker(std::string name) : name_(std::move(name)), state_(std::make_shared<State>()) {
    state_->name = name_;
    threadId_ = std::this_thread::get_id();
}

TimedWorker::~TimedWorker() {
    stop();
}

void TimedWorker::post(std::function<void()> job, Clock::duration delay) {
    if (state_->stopping) return;
    struct Timer {
        std::weak_ptr<State> state;
        std::uint64_t sequence;
    };
    const std::uint64_t sequence = state_->nextSequence++;
    state_->jobs.emplace(sequence, std::move(job));
    const double ms = std::chrono::duration<double, std::milli>(delay).count();
    // The timer owns its Timer record; a job dropped by stop() finds nothing when its timer fires.
    emscripten_set_timeout(
        [](void* data) {
            std::unique_ptr<Timer> timer(static_cast<Timer*>(data));
            std::shared_ptr<State> state = timer->state.lock();
            if (!state || state->stopping) return;
            auto found = state->jobs.find(timer->sequence);
            if (found == state->jobs.end()) return;
            std::function<void()> work = std::move(found->second);
            state->jobs.erase(found);
            state->running = true;
            try {
                work();
            } catch (const std::exception& e) {
                engine::log::error(state->name + ": a callback threw: " + e.what());
            } catch (...) {
                engine::log::error(state->name + ": a callback threw an unknown exception");
            }
            state->running = false;
        },
        ms < 0 ? 0 : ms, new Timer{state_, sequence});
}

void TimedWorker::stop() {
    state_->stopping = true;
    state_->jobs.clear();
}

std::size_t TimedWorker::pending() const {
    return state_->jobs.size() + (state_->running ? 1 : 0);
}

bool TimedWorker::waitIdle(Clock::duration /*timeout*/) const {
    // One thread: nothing can run while this waits, so it only says whether the jobs are done.
    return state_->stopping || (state_->jobs.empty() && !state_->running);
}

void TimedWorker::run(const std::shared_ptr<State>& /*state*/) {}

}  // namespace platform
