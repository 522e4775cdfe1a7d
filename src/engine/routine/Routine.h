#pragma once
// Routines: functions that run across frames, written as C++20 coroutines.
//
//   Routine loadingDots(Image& bar) {
//       while (bar.fill() < 1.0f) {
//           bar.setFill(bar.fill() + 0.2f);
//           co_await waitSeconds(0.15f);
//       }
//   }
//   scheduler.start(owner, loadingDots(bar));
//
// A Routine does nothing until a RoutineScheduler starts it (or another routine co_awaits it, which runs
// it to its end inside the caller). The waits are only meaningful inside a Routine; the scheduler decides
// when each one is over (see RoutineScheduler.h).

#include <exception>
#include <utility>

#include "engine/routine/Coroutine.h"

namespace engine {

enum class RoutineWait {
    None,
    Seconds,          // game time: stops while the time scale is 0
    SecondsRealtime,  // real time
    NextFrame,
    EndOfFrame,
};

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        // A finished nested routine hands control straight back to the routine that awaited it.
        coro::coroutine_handle<> await_suspend(Handle finished) noexcept {
            Handle parent = finished.promise().parent;
            if (!parent) return coro::noop_coroutine();
            parent.promise().child = {};
            return parent;
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineWait wait = RoutineWait::None;
        double remaining = 0.0;  // seconds left of a Seconds / SecondsRealtime wait
        Handle parent;           // the routine awaiting this one, if nested
        Handle child;            // the nested routine this one awaits, if any
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        Handle await_suspend(Handle parent) const noexcept {
            parent.promise().child = child;
            child.promise().parent = parent;
            return child;
        }
        // An exception that ended the nested routine goes on in the awaiting one.
        void await_resume() const {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    [[nodiscard]] bool valid() const { return static_cast<bool>(handle_); }
    [[nodiscard]] bool done() const { return !handle_ || handle_.done(); }
    [[nodiscard]] Handle handle() const { return handle_; }

    NestedAwaiter operator co_await() const& noexcept { return {handle_}; }
    NestedAwaiter operator co_await() const&& noexcept { return {handle_}; }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

    Handle handle_;
};

struct RoutineWaitAwaiter {
    RoutineWait kind;
    double seconds;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle self) const noexcept {
        self.promise().wait = kind;
        self.promise().remaining = seconds;
    }
    void await_resume() const noexcept {}
};

// Resumes once `seconds` of game time have passed; never within the frame it was called in.
[[nodiscard]] inline RoutineWaitAwaiter waitSeconds(float seconds) {
    return {RoutineWait::Seconds, seconds};
}
// Resumes once `seconds` of real time have passed, whatever the time scale.
[[nodiscard]] inline RoutineWaitAwaiter waitSecondsRealtime(float seconds) {
    return {RoutineWait::SecondsRealtime, seconds};
}
// Resumes in the routine step of the next frame.
[[nodiscard]] inline RoutineWaitAwaiter nextFrame() {
    return {RoutineWait::NextFrame, 0.0};
}
// Resumes at the end of the current frame, after rendering.
[[nodiscard]] inline RoutineWaitAwaiter endOfFrame() {
    return {RoutineWait::EndOfFrame, 0.0};
}

}  // namespace engine
