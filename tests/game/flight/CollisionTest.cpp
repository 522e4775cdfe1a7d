/*
 * Flies airplanes through a loaded field and checks what its zones, borders and obstacles do to
 * them. A test spawns an airplane, moves it or lets it fly, runs some frames so that the contacts
 * are handled, and then reads the counters for landings, crashes and losses. Airplanes may be
 * destroyed while frames run, so a test that outlives one holds an engine reference, which turns
 * false when the object is gone. The fixture gives each test its own field, but cases looping
 * inside one test share it, so they reset the counters or compare with earlier values.
 */
#include <gtest/gtest.h>

#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "game/flight/CheckBoxCollider.h"
#include "game/flight/FlightFieldHarness.h"

using engine::Vec3;
using flighttest::FlightField;

namespace {

// Inside the landing zone (x -3..3, z -22..-14), away from its landing point at z = -20.
constexpr Vec3 kInLandingZone{-2, 0, -15.5f};
// Within the obstacle's reach, so an airplane put here crashes without having to fly into it.
constexpr Vec3 kOnObstacle{8, 0, 8};

class CollisionTest : public ::testing::Test {
protected:
    // Without a loaded field the objects looked up by name would be missing, so the test stops
    // here.
    void SetUp() override { ASSERT_TRUE(field.loaded); }
    // Start and goal are the same point, which leaves the airplane where it was put.
    engine::GameObject& holding(const Vec3& at) { return field.spawn(at, at); }

    FlightField field;
};

}  // namespace

TEST_F(CollisionTest, LandingAcceptanceHappensOnceAndOnlyWhenDetected) {
    struct Case {
        const char* name;
        bool isCheck;
        bool isDetected;
        int heroDie;
    };
    const Case cases[] = {
        {"fresh", false, true, 1},
        {"already accepted", true, true, 0},
        {"in a no-landing zone", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field.heroDie = 0;
        engine::GameObject& plane = holding({-10, 0, 0});
        Airplane& airplane = FlightField::airplane(plane);
        airplane.isCheck = c.isCheck;
        airplane.detected(c.isDetected);
        airplane.check({-10, 0, 5});
        // The repeat must change nothing: a fresh airplane still counts one landing and still has
        // a single path point.
        airplane.check({-10, 0, 5});
        EXPECT_EQ(field.heroDie, c.heroDie);
        const bool accepted = c.heroDie == 1;
        EXPECT_EQ(airplane.isIdemNaPosadky, accepted);
        ASSERT_EQ(FlightField::mover(plane).pathPoints.size(), 1u);
        // Acceptance replaces the route with the point passed to check; a refused airplane keeps
        // the one it was spawned with.
        EXPECT_EQ(FlightField::mover(plane).pathPoints.front().position, accepted ? Vec3(-10, 0, 5) : Vec3(-10, 0, 0));
        field.engine.destroyImmediate(&plane);
    }
}

TEST_F(CollisionTest, ASecondArrivalDuringThePulseLeavesTheZoneEnlarged) {
    engine::GameObject& zone = *field.engine.find("LandingZone");
    holding(kInLandingZone);
    // Few enough frames to stop partway through the pulse; the assertion below makes sure the zone
    // is larger than normal at that moment.
    field.frames(6);
    const Vec3 midPulse = zone.transform().localScale();
    ASSERT_GT(midPulse.x, 1.0f);
    // At x = 2, still inside the zone, beside the first airplane.
    holding(kInLandingZone + Vec3{4, 0, 0});
    field.frames(60);
    EXPECT_EQ(field.heroDie, 2);
    // The enlarged scale is what the second pulse starts from, so that is where it returns. The
    // exact comparison pins this behaviour down: a pulse returning to a scale of 1 would fail
    // here.
    EXPECT_EQ(zone.transform().localScale(), midPulse) << "the second pulse restores the scale it found";
}

TEST_F(CollisionTest, LandingAndCrashAreBothCountedInEitherOrder) {
    struct Case {
        const char* name;
        Vec3 first;
        Vec3 second;
    };
    const Case cases[] = {{"landing, then obstacle", kInLandingZone, kOnObstacle},
                          {"obstacle, then landing", kOnObstacle, kInLandingZone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field.heroDie = field.planeCrash = 0;
        engine::GameObject& plane = holding(c.first);
        engine::Ref<engine::GameObject> ref = &plane;
        field.frames(3);
        plane.transform().setPosition(c.second);
        // Moving the transform alone would leave the mover with its earlier route, so it is sent
        // to the new place as well.
        FlightField::mover(plane).fly(c.second);
        // Long enough for the landing or the turn-over to finish and the airplane to be removed.
        field.frames(90);
        EXPECT_EQ(field.heroDie, 1);
        EXPECT_EQ(field.planeCrash, 1);
        EXPECT_FALSE(ref);
    }
}

TEST_F(CollisionTest, BordersIgnoreOtherBodiesAndCountOnlyWhileTheWatcherIsEnabled) {
    engine::GameObject& crate = field.engine.createObject("Crate");
    // A kinematic trigger body can meet the border as an airplane does; what it lacks is the
    // airplane itself.
    crate.addComponent<engine::SphereCollider>().isTrigger = true;
    crate.addComponent<engine::Rigidbody>().setKinematic(true);
    crate.transform().setPosition({16, 0, 0});
    field.frames(2);
    EXPECT_FALSE(crate.isDestroyRequested());
    EXPECT_EQ(field.board().countDeath, 0);

    auto* watcher = field.engine.find("BorderWatch")->getComponent<CheckBoxCollider>();
    watcher->setEnabled(false);
    engine::Ref<engine::GameObject> first = &holding({16, 0, 5});
    field.frames(2);
    EXPECT_FALSE(first) << "the border removes the airplane all the same";
    EXPECT_EQ(field.board().countDeath, 0) << "but nobody counts it";

    watcher->setEnabled(true);
    holding({0, 0, 27});
    field.frames(2);
    EXPECT_EQ(field.board().countDeath, 1);
    EXPECT_EQ(field.board().levelfailCalls, 1);
}

TEST_F(CollisionTest, TheLandingPointRemovesOnlyAnAirplaneOnItsApproach) {
    engine::GameObject& plane = holding({0, 0, -20});
    engine::Ref<engine::GameObject> ref = &plane;
    FlightField::airplane(plane).detected(false);  // so that the landing zone refuses it
    field.frames(30);
    EXPECT_TRUE(ref);
    EXPECT_EQ(field.heroDie, 0);
}

TEST_F(CollisionTest, ABoardWithoutTheCounterIsReportedNotFollowed) {
    auto* watcher = field.engine.find("BorderWatch")->getComponent<CheckBoxCollider>();
    // Any component can be assigned here, so this one is present but has no counter. It must be
    // reported in the same words as an empty field.
    watcher->board = field.engine.find("Ground")->getComponent<engine::BoxCollider>();
    engine::ScopedLogCapture capture;
    holding({16, 0, 5});
    field.frames(2);
    EXPECT_TRUE(capture->contains("CheckBoxCollider: 'board' is not set"));
}

TEST_F(CollisionTest, AnAirplaneLeavingThroughACornerIsLostOnce) {
    // At each corner the two border boxes overlap, and an airplane flying out diagonally meets both in
    // the same frame.
    const Vec3 corners[] = {{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
    for (const Vec3& s : corners) {
        SCOPED_TRACE(testing::Message() << "corner " << s.x << ", " << s.z);
        // The field is shared by the four corners, so the counts are taken before each flight and
        // the differences compared.
        const int deaths = field.board().countDeath;
        const int levelfails = field.board().levelfailCalls;
        // For the corner (1, 1) this flies from (12, 23) to (17, 28), 5 units in x and in z, so
        // both borders are reached together.
        engine::Ref<engine::GameObject> ref = &field.spawn({12 * s.x, 0, 23 * s.z}, {17 * s.x, 0, 28 * s.z});
        field.frames(90);
        EXPECT_FALSE(ref);
        EXPECT_EQ(field.board().countDeath - deaths, 1);
        EXPECT_EQ(field.board().levelfailCalls - levelfails, 1);
    }
    EXPECT_EQ(field.planeCrash, 0);
}

TEST_F(CollisionTest, AirplanesHittingEachOtherAgainAndAgainTurnAndGoAsOnceHitOnlyLater) {
    // Two airplanes whose bodies are put together and apart every other frame: each meeting crashes both
    // once more. Every crash turns its airplane over from where the turns before it have brought it, as
    // if each had its own turn; each airplane goes, and is counted, one turn-over after the first crash.
    engine::GameObject& first = holding({-10, 0, 0});
    engine::GameObject& second = holding({-10, 0, 6});
    engine::Ref<engine::GameObject> firstRef = &first, secondRef = &second;
    field.frames(2);
    engine::Transform& body = FlightField::airplane(first).transform();
    engine::Transform& other = FlightField::airplane(second).transform();
    const engine::ParticleEffect& boom = *FlightField::airplane(first).particleSystemBoom;
    // Tweens already running in the field, so that the limit checked below covers those the
    // crashes add.
    const std::size_t tweensBefore = field.engine.tweens().activeCount();

    // The turns of the first airplane as they would be, one for each of its crashes, on a service of
    // their own.
    engine::TweenService reference;
    // Shared by all the reference turns: each reads it when it starts and writes it as it runs, so
    // overlapping turns build on one another like those of the airplane.
    engine::Quat turned = body.rotation();
    int endFrame = -1;
    int crashes = 0;
    int frame = 0;
    // Runs one frame with the airplanes on the same spot or 5 units apart. Both are placed again
    // each time, so that their own movement cannot spoil the meetings. The second is moved only
    // while it exists.
    auto step = [&](bool together) {
        const Vec3 at{-10, 0, 0};
        body.setPosition(at);
        if (secondRef) other.setPosition(together ? at : at + Vec3{5, 0, 0});
        field.frames(1);
        ++frame;
        // The effect is played once a crash, so its count tells how many reference turns are due.
        // It belongs to the first airplane, so the reference is tested before the count is read.
        for (; firstRef && crashes < boom.timesPlayed(); ++crashes) {
            engine::Tween turn =
                reference.to([&turned] { return turned; }, [&turned](const engine::Quat& q) { turned = q; },
                             engine::Quat::euler(0, 0, 180), Airplane::kCrashTurnSeconds);
            // Later crashes must not put off the end, so the first turn alone records the frame in
            // which the airplane should go.
            if (crashes == 0) turn.onComplete([&endFrame, &frame] { endFrame = frame; });
        }
        // Advanced after the field and by one frame length, so that both sets of turns stay in
        // step.
        reference.update(static_cast<float>(FlightField::kFrame), static_cast<float>(FlightField::kFrame));
    };
    int meetings = 0;
    // Two frames a meeting, until the first airplane is gone or 50 frames have passed.
    for (; frame < 50;) {
        step(true);
        ++meetings;
        step(false);
        if (!firstRef) break;
        EXPECT_LT(engine::angle(body.rotation(), turned), 0.01f) << "frame " << frame;
    }
    ASSERT_GE(crashes, meetings) << "every meeting crashes the first airplane";
    EXPECT_LE(field.engine.tweens().activeCount(), tweensBefore + 4)
        << "a turn-over and an ending for each airplane, however often they met";
    // Nothing is counted at the moment of a crash; the count comes when an airplane's turn-over
    // ends.
    EXPECT_EQ(field.planeCrash, 0);

    while (firstRef && frame < 120) step(false);
    EXPECT_EQ(frame, endFrame) << "the first airplane goes as its first turn-over ends";
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(field.planeCrash, 2) << "each counted once";
}
