/*
 * Drives RoutineScheduler by hand with coroutines that write to a log or count their ticks, so
 * that the log shows at which point of which frame a wait was resumed. A started routine runs at
 * once up to its first wait; from then on update resumes frame and timed waits, and runEndOfFrame
 * resumes end-of-frame waits. The tests go on to owners that die, routines stopped from inside,
 * escaping exceptions, routines awaited by others and frames still waiting when the scheduler is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/io/Log.h"
#include "engine/routine/RoutineScheduler.h"

using namespace engine;

namespace {

struct Owner : Object {};

// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameGuard {
    // Not owned: the flag has to outlive the coroutine frame, because the destructor writes
    // through this pointer whenever the frame goes.
    bool* destroyed;
    ~FrameGuard() { *destroyed = true; }
};

using Log = std::vector<std::string>;

Routine steps(Log& log) {
    log.push_back("start");
    co_await nextFrame();
    log.push_back("next frame");
    co_await endOfFrame();
    log.push_back("end of frame");
    co_await waitSeconds(0.5f);
    log.push_back("half second");
}

// Never ends by itself. ticks is 1 as soon as it is started and grows by one with each resume, and
// destroyed turns true only when the frame is torn down from outside.
Routine counter(int& ticks, bool& destroyed) {
    FrameGuard guard{&destroyed};
    while (true) {
        ++ticks;
        co_await nextFrame();
    }
}

Routine throwsAfterAFrame(Log& log) {
    log.push_back("before");
    co_await nextFrame();
    throw std::runtime_error("boom");
}

Routine child(Log& log, bool fail) {
    log.push_back("child 1");
    co_await nextFrame();
    log.push_back("child 2");
    co_await nextFrame();
    if (fail) throw std::runtime_error("child failed");
    log.push_back("child 3");
}

Routine parent(Log& log, bool childFails) {
    log.push_back("parent before");
    try {
        // A wait inside the child holds up the parent too, and an exception that leaves the child
        // comes out of this co_await, so an ordinary try block catches it.
        co_await child(log, childFails);
    } catch (const std::runtime_error& e) {
        log.push_back(std::string("caught ") + e.what());
    }
    log.push_back("parent after");
}

class RoutineSchedulerTest : public ::testing::Test {
protected:
    // Plays one whole frame: update first, then the end-of-frame pass. A negative unscaledDt means
    // "same as dt", which leaves 0 free as a real value: frame(0.0f, 0.25f) is a paused game while
    // real time goes on.
    void frame(float dt = 0.1f, float unscaledDt = -1.0f) {
        routines.update(dt, unscaledDt < 0 ? dt : unscaledDt);
        routines.runEndOfFrame();
    }
    // Declared before the scheduler: frames still held when a test ends are destroyed first and may
    // still write to these.
    Log log;
    int ticks = 0;
    bool destroyed = false;
    RoutineScheduler routines;
};

}  // namespace

TEST_F(RoutineSchedulerTest, WaitsResumeAtTheirPlaceInTheFrame) {
    RoutineHandle h = routines.start(steps(log));
    EXPECT_EQ(log, (Log{"start"}));  // runs at once up to its first wait
    routines.runEndOfFrame();
    EXPECT_EQ(log.size(), 1u);  // a frame wait is not an end-of-frame wait
    routines.update(0.25f, 0.25f);
    EXPECT_EQ(log.back(), "next frame");
    routines.update(0.25f, 0.25f);  // an end-of-frame wait is not resumed by update
    EXPECT_EQ(log.back(), "next frame");
    routines.runEndOfFrame();
    EXPECT_EQ(log.back(), "end of frame");
    // The half-second wait began in the end-of-frame pass just before, so it needs both of these
    // frames: 0.25 s is too little, 0.25 + 0.25 reaches 0.5 and the routine ends.
    frame(0.25f);
    EXPECT_EQ(log.back(), "end of frame");
    EXPECT_TRUE(routines.isRunning(h));
    frame(0.25f);
    EXPECT_EQ(log.back(), "half second");
    EXPECT_FALSE(routines.isRunning(h));
    EXPECT_EQ(routines.count(), 0u);
}

TEST_F(RoutineSchedulerTest, GameTimeWaitsStopAtTimeScaleZeroRealTimeWaitsDoNot) {
    auto waiter = [](Log& out, bool realtime) -> Routine {
        if (realtime)
            co_await waitSecondsRealtime(1.0f);
        else
            co_await waitSeconds(1.0f);
        out.push_back(realtime ? "real" : "game");
    };
    routines.start(waiter(log, false));
    routines.start(waiter(log, true));
    // Ten frames add 2.5 s of real time and no game time, so only the realtime wait of 1 s can run
    // out. The next ten frames give the game-time wait its second.
    for (int i = 0; i < 10; ++i) frame(0.0f, 0.25f);
    EXPECT_EQ(log, (Log{"real"}));
    for (int i = 0; i < 10; ++i) frame(0.1f, 0.1f);
    EXPECT_EQ(log, (Log{"real", "game"}));
}

TEST_F(RoutineSchedulerTest, RoutineStartedDuringAPassRunsAtOnceButNotAgainInThatPass) {
    // A coroutine lambda reaches its captures through the closure object, so the closure is kept
    // in a named local that is still there when the routine resumes.
    auto starter = [&]() -> Routine {
        co_await nextFrame();
        routines.start(counter(ticks, destroyed));
        log.push_back("started, ticks " + std::to_string(ticks));
    };
    routines.start(starter());
    routines.update(0.1f, 0.1f);
    // The new counter ticked once inside start. Had the running pass picked it up as well, ticks
    // would be 2 after this update.
    EXPECT_EQ(log, (Log{"started, ticks 1"}));
    EXPECT_EQ(ticks, 1);
    routines.update(0.1f, 0.1f);
    EXPECT_EQ(ticks, 2);
}

TEST_F(RoutineSchedulerTest, DeadOwnerEndsItsRoutineWithoutResumingIt) {
    auto owner = std::make_unique<Owner>();
    Owner other;
    int otherTicks = 0;
    bool otherDestroyed = false;
    routines.start(owner->objectId(), counter(ticks, destroyed));
    routines.start(other.objectId(), counter(otherTicks, otherDestroyed));
    frame();
    EXPECT_EQ(ticks, 2);
    owner.reset();
    // The owner died between two frames, so its counter is destroyed and not resumed: ticks stays
    // at 2 while the other owner's counter goes on from 2 to 3.
    frame();
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(otherTicks, 3);
    EXPECT_FALSE(otherDestroyed);

    EXPECT_EQ(routines.stopAll(other.objectId()), 1);
    EXPECT_TRUE(otherDestroyed);
    EXPECT_FALSE(routines.start(ObjectId{99999, 7}, counter(ticks, destroyed)).valid());
}

TEST_F(RoutineSchedulerTest, StopFromInsideTheRoutineEndsItAtItsNextWait) {
    RoutineHandle self;
    // The first wait is needed: start has to return and fill in self before the body passes it to
    // stop. Stopping does not cut the body short, so the log line after it is still written.
    auto selfStopping = [&]() -> Routine {
        co_await nextFrame();
        routines.stop(self);
        log.push_back("stopped myself");
        co_await nextFrame();
        log.push_back("never");
    };
    self = routines.start(selfStopping());
    frame();
    frame();
    EXPECT_EQ(log, (Log{"stopped myself"}));
    EXPECT_FALSE(routines.isRunning(self));
}

TEST_F(RoutineSchedulerTest, EscapingExceptionIsLoggedAndEndsOnlyThatRoutine) {
    ScopedLogCapture capture;
    routines.start(throwsAfterAFrame(log));
    routines.start(counter(ticks, destroyed));
    frame();
    frame();
    EXPECT_TRUE(capture->contains("Routine ended by an exception: boom"));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(routines.count(), 1u);

    // The unreachable co_return makes this lambda a coroutine. Without it the exception would be
    // thrown by the call itself, before start had a routine to run.
    auto throwsAtOnce = []() -> Routine {
        throw std::logic_error("at once");
        co_return;
    };
    EXPECT_FALSE(routines.start(throwsAtOnce()).valid());
    EXPECT_TRUE(capture->contains("Routine ended by an exception: at once"));
}

TEST_F(RoutineSchedulerTest, AwaitedRoutineRunsToItsEndInsideTheCaller) {
    routines.start(parent(log, false));
    EXPECT_EQ(log, (Log{"parent before", "child 1"}));
    // The first frame logs "child 2"; the second logs "child 3" and, in the same pass, "parent
    // after", since the parent goes on as soon as the child ends.
    frame();
    frame();
    EXPECT_EQ(log, (Log{"parent before", "child 1", "child 2", "child 3", "parent after"}));
    EXPECT_EQ(routines.count(), 0u);

    log.clear();
    routines.start(parent(log, true));
    frame();
    frame();
    EXPECT_EQ(log, (Log{"parent before", "child 1", "child 2", "caught child failed", "parent after"}));
}

TEST(RoutineSchedulerLifetime, DestroyingTheSchedulerDestroysEveryFrame) {
    int ticks = 0;
    bool destroyedA = false, destroyedNested = false;
    auto nestedHolder = [](bool& flag) -> Routine {
        FrameGuard guard{&flag};
        auto inner = [](int& t, bool& f) -> Routine {
            FrameGuard innerGuard{&f};
            while (true) {
                ++t;
                co_await endOfFrame();
            }
        };
        bool innerDestroyed = false;
        int innerTicks = 0;
        // The inner frame's guard writes to innerDestroyed, a local of the outer frame, so the
        // inner frame has to be destroyed before the outer frame's locals are.
        co_await inner(innerTicks, innerDestroyed);
    };
    {
        RoutineScheduler routines;
        routines.start(counter(ticks, destroyedA));
        routines.start(nestedHolder(destroyedNested));
        routines.update(0.1f, 0.1f);
        routines.runEndOfFrame();
        // Both routines are still waiting here, so the flags checked after the block can only have
        // been set by the scheduler's destructor.
        EXPECT_FALSE(destroyedA || destroyedNested);
    }
    EXPECT_TRUE(destroyedA);
    EXPECT_TRUE(destroyedNested);
}
