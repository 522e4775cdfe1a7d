/*
 * Flies airplanes frame by frame through a loaded flight field and checks how each flight ends: a
 * landing, a crash, a border crossing or a hold at its last point. A test spawns airplanes, steers
 * them by drawn input or by the target given at the spawn, and runs frames until a condition holds
 * or a limit passes. Results are read from the field's counts of landing and crash events and from
 * the board's own count of border losses. Airplanes are destroyed during play, so the tests watch
 * them through Ref, which turns false once the object is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "game/flight/FlightFieldHarness.h"

using engine::Vec3;
using flighttest::FlightField;

namespace {

// The height plays no part in the checks, which measure distance in x and z.
constexpr Vec3 kLandingPoint{0, -0.4f, -20};

// Tells a crash by whether the explosion effect has ever been played. It reads the airplane's
// component, so the airplane must still exist.
bool hasExploded(engine::GameObject& plane) {
    return FlightField::airplane(plane).particleSystemBoom->timesPlayed() > 0;
}

class FlightScenarioTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a field that did not load.
    void SetUp() override { ASSERT_TRUE(field.loaded); }

    // Frames until `done` holds, at most `limit`; the number of frames run, or nullopt on timeout.
    template <class Done>
    std::optional<int> runUntil(Done done, int limit) {
        // A frame runs before each check, so the smallest result is 1, even if the condition held
        // beforehand. Limits are written as 60 frames to the second: 60 * 3 is three seconds.
        for (int i = 1; i <= limit; ++i) {
            field.frames(1);
            if (done()) return i;
        }
        return std::nullopt;
    }
    static bool exploded(engine::GameObject& plane) { return hasExploded(plane); }
    static float flatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    FlightField field;
};

}  // namespace

TEST_F(FlightScenarioTest, APathDrawnIntoTheLandingZoneLandsTheAirplaneAtTheLandingPoint) {
    engine::GameObject& plane = field.spawn({10, 0, 2}, {10, 0, 2});
    engine::Ref<engine::GameObject> ref = &plane;
    field.frames(5);
    field.press({10, 0, 2});
    field.slide({10, 0, 2}, {4, 0, -8}, 30);
    field.slide({4, 0, -8}, {0, 0, -17}, 30);
    field.release({0, 0, -17});

    // The position cannot be read once the airplane is gone, so the condition below stores it on
    // each frame while the Ref still holds. What remains is the place from which the airplane was
    // removed.
    Vec3 last = plane.transform().position();
    const std::optional<int> gone = runUntil(
        [&] {
            if (!ref) return true;
            last = ref->transform().position();
            return false;
        },
        60 * 20);
    ASSERT_TRUE(gone) << "the airplane was never removed; it ended at " << last.x << ", " << last.z;
    EXPECT_EQ(field.heroDie, 1);
    EXPECT_LT(flatDistance(last, kLandingPoint), 1.1f) << "removed on arrival at the landing point";
    // Two more seconds give a second landing event or a late crash event time to show up.
    field.frames(120);
    EXPECT_EQ(field.heroDie, 1) << "exactly one landing";
    EXPECT_EQ(field.planeCrash, 0);
    EXPECT_EQ(field.board().countDeath, 0);
}

TEST_F(FlightScenarioTest, TwoAirplanesThatTouchBothCrashAndSendTwoPlaneCrashOneSecondLater) {
    engine::GameObject& a = field.spawn({-8, 0, 3}, {8, 0, 3});
    engine::GameObject& b = field.spawn({8, 0, 3}, {-8, 0, 3}, "prefabs/Airplanes/Airplane2");
    engine::Ref<engine::GameObject> refA = &a, refB = &b;
    // The airplanes start 16 apart and touch at a distance of about 1, twice the radius of 0.5. If
    // each flies 4 units a second, they close 15 units at 8 a second, about 1.9 s, which is within
    // the limit of three.
    ASSERT_TRUE(runUntil([&] { return exploded(a) && exploded(b); }, 60 * 3)) << "they never touched";
    EXPECT_FALSE(FlightField::airplane(a).getComponent<engine::Rigidbody>()->isKinematic());

    // 55 frames end just short of one second and the next 10 pass it. The two checks thus enclose
    // the moment at which both events are sent and both airplanes disappear.
    field.frames(55);
    EXPECT_EQ(field.planeCrash, 0) << "nothing is sent before the turn-over has ended";
    EXPECT_TRUE(refA && refB);
    field.frames(10);
    EXPECT_EQ(field.planeCrash, 2);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refB);
    EXPECT_EQ(field.heroDie, 0);
}

TEST_F(FlightScenarioTest, AnObstacleCrashesTheAirplaneAndSendsOnePlaneCrash) {
    // The obstacle spans x 7..9, z 7..9.
    engine::GameObject& plane = field.spawn({0, 0, 8}, {13, 0, 8});
    engine::Ref<engine::GameObject> ref = &plane;
    ASSERT_TRUE(runUntil([&] { return exploded(plane); }, 60 * 3));
    // The obstacle's near face is at x = 7 and the radius is 0.5, so contact comes at x = 6.5. The
    // range of 0.1 to each side leaves room for one frame of flight.
    EXPECT_GT(plane.transform().position().x, 6.4f);
    EXPECT_LT(plane.transform().position().x, 6.6f);
    // 70 frames cover the crash second with a small margin.
    ASSERT_TRUE(runUntil([&] { return field.planeCrash > 0; }, 70));
    EXPECT_FALSE(ref) << "the airplane goes with the crash event";
    field.frames(120);
    EXPECT_EQ(field.planeCrash, 1);
}

TEST_F(FlightScenarioTest, ABorderCrossingRemovesTheAirplaneAtOnceAndCountsOneLostAirplane) {
    // The right border's inner face is at x = 14.7; the airplane's trigger has a radius of 0.5.
    engine::GameObject& plane = field.spawn({10, 0, 3}, {15, 0, 3});
    engine::Ref<engine::GameObject> ref = &plane;
    float lastX = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            if (!ref) return true;
            lastX = ref->transform().position().x;
            return false;
        },
        60 * 3));
    // Contact comes at 14.7 - 0.5 = 14.2. One frame at 4 units a second adds about 0.067, so a
    // last position beyond about 14.267 would mean that the airplane flew on after touching.
    EXPECT_GE(lastX, 14.2f);
    EXPECT_LT(lastX, 14.2f + 4.0f / 60.0f + 1e-3f) << "removed in the frame it touched the border";
    EXPECT_EQ(field.board().countDeath, 1);
    EXPECT_EQ(field.board().levelfailCalls, 1);
    // 90 frames are longer than the crash second, so a delayed crash event would have arrived by
    // now.
    field.frames(90);
    EXPECT_EQ(field.planeCrash, 0) << "a border crossing sends no bus event";
    EXPECT_EQ(field.heroDie, 0);
    EXPECT_EQ(field.board().countDeath, 1);
}

TEST_F(FlightScenarioTest, AnAirplaneInsideANoLandingZoneIsNotAcceptedButTheZoneStillPulses) {
    // The no-landing zone spans x 1..9 across the landing zone's edge at x = 3.
    engine::GameObject& plane = field.spawn({12, 0, -18}, {-1, 0, -18});
    engine::GameObject& zone = *field.engine.find("LandingZone");
    Airplane& airplane = FlightField::airplane(plane);
    // Entering the no-landing zone clears isDetected. Waiting for that first gives the later
    // check, that it is true again, its meaning.
    ASSERT_TRUE(runUntil([&] { return !airplane.isDetected; }, 60 * 3));
    // The pulse ends at the scale it began with, so the peak has to be collected on each frame.
    float largest = 1.0f;
    ASSERT_TRUE(runUntil(
        [&] {
            largest = std::max(largest, zone.transform().localScale().x);
            return plane.transform().position().x < 1.0f;
        },
        60 * 5));
    // Lets the airplane reach x = -1 and the pulse die down. There its trigger ends at x = -0.5,
    // clear of the no-landing zone that begins at x = 1.
    field.frames(120);
    EXPECT_TRUE(airplane.isDetected) << "detection comes back on leaving the zone";
    EXPECT_EQ(field.heroDie, 0);
    EXPECT_FALSE(airplane.isCheck);
    EXPECT_NEAR(plane.transform().position().x, -1.0f, 1e-3f) << "it holds at its point, never sent to land";
    EXPECT_GT(largest, 1.05f) << "the zone pulsed all the same";
    EXPECT_EQ(zone.transform().localScale(), Vec3::one()) << "and came back to its scale";
}

TEST_F(FlightScenarioTest, ThePathLineHoldsExactlyThePointsStillAhead) {
    // The target is the spawn point itself, so the airplane has nowhere to go until a path is
    // drawn.
    engine::GameObject& plane = field.spawn({-10, 0, 10}, {-10, 0, 10});
    engine::Ref<engine::GameObject> ref = &plane;
    PathMover& mover = FlightField::mover(plane);
    engine::PathLine& line = FlightField::line(plane);
    field.frames(2);
    // The line is the current target followed by the queue, in order.
    auto expectLineAhead = [&](int frame) {
        // The extra one is the current target, which is no longer in the queue. The sizes must
        // match before the loop below may index both lists.
        ASSERT_EQ(line.points.size(), mover.pathPoints.size() + 1) << "frame " << frame;
        EXPECT_EQ(line.points.front().position, mover.currentPoint.position) << "frame " << frame;
        for (std::size_t i = 0; i < mover.pathPoints.size(); ++i)
            EXPECT_EQ(line.points[i + 1].position, mover.pathPoints[i].position) << "frame " << frame;
    };
    field.press({-10, 0, 10});
    int frame = 0;
    for (int i = 1; i <= 40; ++i) {
        // Draws 20 units in 40 steps of 0.5, so the first step reaches x = -9.5. The line is
        // checked after each step, while the path is still growing.
        field.moveTo(engine::lerp(Vec3{-10, 0, 10}, Vec3{10, 0, 10}, static_cast<float>(i) / 40.0f));
        expectLineAhead(++frame);
    }
    const std::size_t drawn = field.input().points.size();
    // With few or no points the comparisons above would pass without showing much.
    ASSERT_GE(drawn, 8u);
    field.release({10, 0, 10});
    // The frame counter goes on from the 40 drawing steps, so the limit of 600 leaves 560 for the
    // flight.
    while (!mover.isMoveForward && frame < 60 * 10) {
        expectLineAhead(++frame);
        // A fatal assertion inside the lambda leaves just the lambda, so the test has to stop
        // itself here.
        if (HasFatalFailure()) return;
        field.frames(1);
    }
    // The loop also ends at its frame limit. This tells a finished path from a timeout.
    ASSERT_TRUE(mover.isMoveForward);
    EXPECT_TRUE(line.points.empty()) << "a flown path leaves no line";
    EXPECT_EQ(mover.currentPoint.position, field.input().points.back());
    EXPECT_TRUE(ref);
}

namespace {

// Runs frames until every airplane has exploded; false if that takes longer than three seconds.
bool runUntilExploded(FlightField& f, std::initializer_list<engine::GameObject*> planes) {
    for (int i = 0; i < 60 * 3; ++i) {
        f.frames(1);
        if (std::all_of(planes.begin(), planes.end(), [](engine::GameObject* p) { return hasExploded(*p); }))
            return true;
    }
    return false;
}

// Ways for a crashing airplane to go before its crash second is over.
void intoTheRightBorder(engine::GameObject& plane) {
    // Contact with the right border comes at x = 14.2, so the airplane is placed 0.2 short of it.
    // The target at x = 16 lies beyond the border and carries it in. The move comes first, so the
    // new course starts from the new place.
    plane.transform().setPosition({14, 0, 3});
    FlightField::mover(plane).fly({16, 0, 3});
}
void ontoTheLandingPoint(engine::GameObject& plane) {
    // Inside the landing zone, half a unit short of the landing point's trigger.
    plane.transform().setPosition({0, 0, -18.5f});
    // The target is the place where it already stands, which replaces the old course across the
    // field.
    FlightField::mover(plane).fly({0, 0, -18.5f});
}

// The first two are counts of events sent. A border loss is counted by the board itself and sends
// no event.
struct Outcome {
    int heroDie;
    int planeCrash;
    int borderLosses;
};

void expectOutcome(const FlightField& f, const Outcome& want) {
    EXPECT_EQ(f.heroDie, want.heroDie);
    EXPECT_EQ(f.planeCrash, want.planeCrash);
    EXPECT_EQ(f.board().countDeath, want.borderLosses);
}

}  // namespace

// Not fixture tests: each case needs a field of its own.
TEST(CrashOutcomeTest, TheOtherAirplaneIsDestroyedEvenWhenTheOneThatHitItIsGoneFirst) {
    struct Case {
        const char* name;
        std::function<void(FlightField&, engine::GameObject& a, engine::GameObject& b)> removeA;
        Outcome want;
    };
    // When a border takes A, that is A's one loss, and B alone sends a crash event. When A lands,
    // the landing counts, yet both crash events are still sent. When the level clears both,
    // nothing is counted at all.
    const Case cases[] = {
        {"a border takes A",
         [](FlightField&, engine::GameObject& a, engine::GameObject&) { intoTheRightBorder(a); },
         {0, 1, 1}},
        {"A lands",
         [](FlightField&, engine::GameObject& a, engine::GameObject&) { ontoTheLandingPoint(a); },
         {1, 2, 0}},
        {"the level clears both",
         [](FlightField& f, engine::GameObject& a, engine::GameObject& b) {
             f.engine.destroy(&a);
             f.engine.destroy(&b);
         },
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightField f;
        ASSERT_TRUE(f.loaded);
        engine::GameObject& a = f.spawn({-8, 0, 3}, {8, 0, 3});
        engine::GameObject& b = f.spawn({8, 0, 3}, {-8, 0, 3}, "prefabs/Airplanes/Airplane2");
        engine::Ref<engine::GameObject> refA = &a, refB = &b;
        ASSERT_TRUE(runUntilExploded(f, {&a, &b})) << "they never touched";
        c.removeA(f, a, b);
        // 20 frames are enough for A to go and still well inside the crash second, so no crash
        // event may have been sent yet. The 120 frames after that run past its end.
        f.frames(20);
        ASSERT_FALSE(refA) << "A went within its crash second";
        EXPECT_EQ(f.planeCrash, 0) << "the crash second is not over yet";
        f.frames(60 * 2);
        EXPECT_FALSE(refB) << "B does not fly on after its crash";
        expectOutcome(f, c.want);
    }
}

TEST(CrashOutcomeTest, AnObstacleCrashIsCountedOnceWhereverTheAirplaneGoesDuringIt) {
    struct Case {
        const char* name;
        void (*remove)(engine::GameObject&);
        Outcome want;
    };
    // A border loss replaces the crash event, so the airplane is not counted twice. A landing does
    // not replace it: one landing and one crash are both expected.
    const Case cases[] = {
        {"a border takes it", intoTheRightBorder, {0, 0, 1}},
        {"it lands", ontoTheLandingPoint, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightField f;
        ASSERT_TRUE(f.loaded);
        // The obstacle spans x 7..9, z 7..9.
        engine::GameObject& plane = f.spawn({0, 0, 8}, {13, 0, 8});
        engine::Ref<engine::GameObject> ref = &plane;
        ASSERT_TRUE(runUntilExploded(f, {&plane}));
        c.remove(plane);
        f.frames(20);
        ASSERT_FALSE(ref) << "gone within its crash second";
        f.frames(60 * 2);
        expectOutcome(f, c.want);
    }
}

TEST(CrashOutcomeTest, AnAirplaneInSeveralCrashesAtOnceIsLostOnce) {
    struct Case {
        const char* name;
        std::vector<Vec3> holdingAt;
    };
    // Airplanes touch when their centres are less than 1 apart. In the first case the neighbours
    // are 0.8 apart and the outer two 1.6. In the second the first airplane is 0.4 from the
    // obstacle's face, inside its radius of 0.5, while the second is 1.2 away.
    const Case cases[] = {
        // The middle one touches both others, which are too far apart to touch each other.
        {"between two airplanes", {{-8, 0, -5}, {-8.8f, 0, -5}, {-7.2f, 0, -5}}},
        // The first touches the obstacle (x 7..9, z 7..9) and the second; the second only the first.
        {"on an obstacle and against another airplane", {{6.6f, 0, 8}, {5.8f, 0, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightField f;
        ASSERT_TRUE(f.loaded);
        std::vector<engine::Ref<engine::GameObject>> planes;
        // Each airplane's target is its own spawn point, so they stay where they overlap and the
        // contacts exist from the start.
        for (const Vec3& at : c.holdingAt) planes.emplace_back(&f.spawn(at, at));
        f.frames(60 * 2);
        for (const auto& p : planes) EXPECT_FALSE(p) << "every airplane in the crash is destroyed";
        // The airplane with two contacts at once must still send a single event, so three
        // airplanes give 3 and not 4.
        EXPECT_EQ(f.planeCrash, static_cast<int>(c.holdingAt.size())) << "one loss per airplane";
        EXPECT_EQ(f.heroDie, 0);
        EXPECT_EQ(f.board().countDeath, 0);
    }
}
