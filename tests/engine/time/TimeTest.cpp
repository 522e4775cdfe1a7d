/*
 * Checks a clock moved by hand and the frame timer that turns elapsed time into frame lengths,
 * scaled game time and fixed step counts. The timer is driven in two ways: beginFrame measures how
 * far its clock has moved, while advance is handed the length directly.
 */
#include <gtest/gtest.h>

#include "engine/io/Log.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"

using namespace engine;

TEST(VirtualClock, MovesOnlyForwardAndOnlyWhenTold) {
    ScopedLogCapture capture;
    VirtualClock clock(2.0);
    EXPECT_DOUBLE_EQ(clock.now(), 2.0);
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(clock.now(), 2.5);
    clock.advance(-1.0);
    EXPECT_DOUBLE_EQ(clock.now(), 2.5);
    EXPECT_TRUE(capture->contains("negative"));
}

TEST(FrameTimer, ReadsFrameLengthsFromTheClock) {
    VirtualClock clock(10.0);
    FrameTimer timer(clock);
    clock.advance(0.1);
    // The reference stays bound to the timer's own record, so t shows the second frame's values
    // without being fetched again.
    const Time& t = timer.beginFrame();
    EXPECT_FLOAT_EQ(t.deltaTime, 0.1f);
    EXPECT_EQ(t.frameCount, 1u);
    clock.advance(0.25);
    timer.beginFrame();
    EXPECT_FLOAT_EQ(t.deltaTime, 0.25f);
    EXPECT_NEAR(t.time, 0.35, 1e-9);
    EXPECT_NEAR(t.realtimeSinceStartup, 0.35, 1e-9);
    EXPECT_EQ(t.frameCount, 2u);
}

TEST(FrameTimer, TimeScaleSlowsAndPausesOnlyGameTime) {
    FrameTimer timer;
    timer.setTimeScale(0.5f);
    timer.advance(0.2);
    EXPECT_FLOAT_EQ(timer.time().deltaTime, 0.1f);
    EXPECT_FLOAT_EQ(timer.time().unscaledDeltaTime, 0.2f);

    timer.setTimeScale(0.0f);
    timer.advance(0.2);
    timer.advance(0.2);
    const Time& t = timer.time();
    EXPECT_FLOAT_EQ(t.deltaTime, 0.0f);
    EXPECT_NEAR(t.time, 0.1, 1e-9);
    // Three advances of 0.2 add up here, while game time keeps only the first one at half speed,
    // 0.1.
    EXPECT_NEAR(t.unscaledTime, 0.6, 1e-6);
    EXPECT_EQ(t.fixedStepsThisFrame, 0);

    timer.setTimeScale(-3.0f);
    EXPECT_FLOAT_EQ(timer.time().timeScale, 0.0f);
}

TEST(FrameTimer, StallIsClampedButRealTimeStillCounts) {
    FrameTimer timer;
    timer.advance(5.0);
    const Time& t = timer.time();
    EXPECT_FLOAT_EQ(t.deltaTime, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 1.0f / 3.0f);
    EXPECT_NEAR(t.time, 1.0 / 3.0, 1e-6);
    EXPECT_DOUBLE_EQ(t.realtimeSinceStartup, 5.0);
}

TEST(FrameTimer, CountsFixedStepsAcrossFrames) {
    FrameTimer timer;
    int steps = 0;
    for (int i = 0; i < 10; ++i) steps += timer.advance(0.1).fixedStepsThisFrame;
    EXPECT_EQ(steps, 50);  // 1 s of 0.02 s steps, with no step lost to rounding
    // Half a step is carried over, not dropped: 0.01 + 0.01 makes the one step of 0.02 counted
    // below.
    timer.advance(0.01);
    EXPECT_EQ(timer.time().fixedStepsThisFrame, 0);
    timer.advance(0.01);
    EXPECT_EQ(timer.time().fixedStepsThisFrame, 1);
}
