/*
 * Drives an airplane's PathMover through steps called by hand and checks where it goes, how it
 * turns, what its line shows and when it passes into straight flight. Targets come in through fly,
 * idemnaposadky or addPath, wait in pathPoints, and step takes them in turn. Once the queue is
 * used up, the finish flag decides between holding at the last point and flying on along the
 * facing. Each test gets a new engine with one airplane and its line, so position and flags start
 * from the same state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "game/flight/PathMover.h"

using engine::PathPoint;
using engine::Quat;
using engine::Vec3;

namespace {

// The same step also fixes the turn fraction used below: 3 * 0.25 = 0.75 of the way to the wanted
// rotation.
constexpr float kDt = 0.25f;  // one step moves 1.0 world unit

class PathMoverTest : public ::testing::Test {
protected:
    PathMoverTest() {
        engine::GameObject& plane = engine.createObject("Plane");
        line = &engine.createObject("Line", &plane).addComponent<engine::PathLine>();
        mover = &plane.addComponent<PathMover>();
        mover->fastLineRenderer = line;
        // Height 2 differs from the -0.5 of drawn points, so a mover that copied a point's y would
        // be noticed. The z of 0.5 matches the near points, which makes flights along x whole
        // numbers of steps.
        plane.transform().setPosition({0, 2, 0.5f});
    }

    engine::Transform& t() const { return mover->transform(); }
    static PathPoint drawn(float x, float z) { return PathMover::makePoint({x, -0.5f, z}, 0.9f); }
    std::vector<Vec3> linePositions() const {
        std::vector<Vec3> out;
        for (const PathPoint& p : line->points) out.push_back(p.position);
        return out;
    }

    // The member hides the namespace of the same name, yet engine:: still works in this class
    // because a name before :: is looked up among namespaces and types only. It owns the objects
    // that the two pointers below refer to.
    engine::Engine engine;
    PathMover* mover = nullptr;
    engine::PathLine* line = nullptr;
};

}  // namespace

TEST_F(PathMoverTest, WithoutTargetOrPointsItNeitherMovesNorTurnsEvenWhenSetToFlyStraight) {
    const Quat turned = Quat::euler(0, 40, 0);
    // A start of 40 degrees, unlike the identity, would reveal an unwanted turn back to world
    // forward.
    t().setRotation(turned);
    mover->isMoveForward = true;
    mover->step(kDt);
    EXPECT_EQ(t().position(), (Vec3{0, 2, 0.5f}));
    EXPECT_TRUE(t().rotation() == turned);
}

TEST_F(PathMoverTest, FlyInMovesAtFixedSpeedKeepsHeightTurnsGraduallyAndHoldsWithoutOvershoot) {
    mover->fly({6, 0, 0.5f});
    mover->step(kDt);
    EXPECT_NEAR(t().position().x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t().position().y, 2.0f) << "the flight stays at the height it was placed";
    EXPECT_FLOAT_EQ(mover->target.y, 2.0f) << "the stored target takes the airplane's height";
    // Turning is interpolated by 3 * dt toward looking along +x, not snapped.
    const Quat wanted = Quat::lookRotation({1, 0, 0});
    EXPECT_TRUE(t().rotation() == engine::nlerp(Quat::identity(), wanted, 3.0f * kDt));
    EXPECT_FALSE(t().rotation() == wanted);

    // The first step left 5 units to go, so five of these ten steps arrive and the other five must
    // not run past the point.
    for (int i = 0; i < 10; ++i) mover->step(kDt);
    EXPECT_TRUE(t().position().exactlyEquals(Vec3{6, 2, 0.5f})) << "lands exactly on the point";
    const Quat held = t().rotation();
    mover->step(kDt);
    EXPECT_TRUE(t().position().exactlyEquals(Vec3{6, 2, 0.5f}));
    EXPECT_TRUE(t().rotation() == held) << "at the target the wanted rotation is the identity: no turn";
    EXPECT_FALSE(mover->isMoveForward) << "a fly-in never finishes into straight flight";
}

TEST_F(PathMoverTest, HeadingAlongWorldForwardKeepsItsRotation) {
    // The wanted rotation then equals the identity, which the frame step treats as "no turn wanted".
    const Quat sideways = Quat::euler(0, 90, 0);
    t().setRotation(sideways);
    mover->fly({0, 0, 10});
    mover->step(kDt);
    EXPECT_TRUE(t().rotation() == sideways);
    // 0.5 + 1.0: the airplane advances along z although its nose still points along x.
    EXPECT_NEAR(t().position().z, 1.5f, 1e-5f);
}

TEST_F(PathMoverTest, DrawnPointsAreFlownWithoutStoppingAndTheLineShowsOnlyThePointsAhead) {
    mover->ResetPath();
    // The points lie one step apart on the airplane's own z, so every step ends exactly on a point
    // and the line can be checked step by step.
    for (float x : {1.0f, 2.0f, 3.0f}) mover->addPath(drawn(x, 0.5f));
    EXPECT_TRUE(mover->isPathCreate);
    EXPECT_EQ(line->points.size(), 3u);
    const unsigned revision = line->revision();

    mover->step(kDt);  // takes (1, 0.5) and reaches it exactly
    EXPECT_EQ(linePositions().size(), 3u) << "the line is cut only when the next point is taken";
    mover->step(kDt);  // reached: (2, 0.5) becomes the target and the line starts there, not at the airplane
    EXPECT_EQ(linePositions(), (std::vector<Vec3>{{2, -0.5f, 0.5f}, {3, -0.5f, 0.5f}}));
    EXPECT_GT(line->revision(), revision);
    EXPECT_NEAR(t().position().x, 2.0f, 1e-5f) << "no frame is lost at the intermediate point";
    EXPECT_EQ(mover->currentPoint.position, (Vec3{2, -0.5f, 0.5f}));
}

TEST_F(PathMoverTest, FinishedPathEmptiesTheLineThenFliesStraightAlongTheFacingForever) {
    mover->ResetPath();
    mover->addPath(drawn(1, 0.5f));
    mover->SetChekedFinish();
    mover->step(kDt);
    EXPECT_TRUE(mover->isMoveForward);
    EXPECT_TRUE(line->points.empty());
    // Taken after the step that ended the path. The check below holds only if straight flight
    // leaves this facing unchanged for all eight steps, 8 * 1.0 units.
    const Vec3 facing = t().forward();
    const Vec3 before = t().position();
    for (int i = 0; i < 8; ++i) mover->step(kDt);
    EXPECT_EQ(t().position(), before + facing * 8.0f) << "4 units per second along the facing, which trails the path";
    // A z above 0.5 puts the nose within 60 degrees of world forward, although the path itself ran
    // along +x.
    EXPECT_GT(facing.z, 0.5f);
}

TEST_F(PathMoverTest, ResetPathKeepsTheFinishFlagSoARegrabbedAirplaneFliesOnAtItsLastDrawnPoint) {
    mover->SetChekedFinish();
    mover->isMoveForward = true;
    mover->ResetPath();  // the player grabs it again; the finger is still down
    EXPECT_TRUE(mover->isCheckFinish);
    EXPECT_FALSE(mover->isMoveForward);
    // Zero stands for no target, so the next step has to take its target from the queue.
    EXPECT_EQ(mover->target, Vec3::zero());
    mover->addPath(drawn(1, 0.5f));
    mover->step(kDt);
    EXPECT_TRUE(mover->isMoveForward);
    // Added once straight flight has begun: addPath still feeds the line, but step no longer takes
    // points from the queue.
    mover->addPath(drawn(1, 5));
    const Vec3 before = t().position();
    mover->step(kDt);
    EXPECT_EQ(line->points.size(), 1u) << "a late point is shown";
    EXPECT_EQ(t().position(), before + t().forward() * 1.0f) << "but not flown";
}

TEST_F(PathMoverTest, FlyAndLandingApproachClearTheFinishFlagAndLeaveTheLineAlone) {
    struct Case {
        const char* name;
        bool landing;
        float width;
    };
    const Case cases[] = {{"fly", false, 0.5f}, {"idemnaposadky", true, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mover->addPath(drawn(5, 5));
        mover->isCheckFinish = true;
        mover->isMoveForward = true;
        const Vec3 point{3, 0, 0.5f};
        if (c.landing) {
            mover->idemnaposadky(point);
        } else {
            mover->fly(point);
        }
        EXPECT_FALSE(mover->isCheckFinish);
        EXPECT_FALSE(mover->isMoveForward) << "ends straight flight";
        // One entry means the new point replaced the drawn (5, 5) in the queue; only the line
        // still shows that one.
        ASSERT_EQ(mover->pathPoints.size(), 1u);
        EXPECT_FLOAT_EQ(mover->pathPoints.front().width, c.width);
        EXPECT_EQ(mover->pathPoints.front().rounded, 5);
        EXPECT_EQ(mover->pathPoints.front().color, engine::Color::white());
        EXPECT_FALSE(line->points.empty()) << "the drawn path stays on screen";
        for (int i = 0; i < 20; ++i) mover->step(kDt);
        EXPECT_EQ(t().position(), (Vec3{3, 2, 0.5f})) << "holds at the point";
        EXPECT_FALSE(mover->isMoveForward);
        // Without this the second round could pass the line check on points left over from the
        // first.
        line->clearPoints();
    }
}

TEST_F(PathMoverTest, ATargetThatLandsOnTheOriginCountsAsNoTarget) {
    // Height 0 matters: the target takes the airplane's height, so {0, 7, 0} becomes exactly zero.
    t().setPosition({2, 0, 0});
    // Alone: one frame's move toward it, then the airplane stops for good.
    mover->fly({0, 7, 0});
    mover->step(0.125f);
    // 4 units per second for 0.125 s is half a unit, from 2 to 1.5.
    EXPECT_EQ(t().position(), (Vec3{1.5f, 0, 0}));
    for (int i = 0; i < 10; ++i) mover->step(0.125f);
    EXPECT_EQ(t().position(), (Vec3{1.5f, 0, 0}));

    // With a point queued behind it: the origin is skipped.
    mover->fly({0, 7, 0});
    mover->pathPoints.push_back(PathMover::makePoint({1.5f, 0, 3}, 0.9f));
    mover->step(0.125f);
    mover->step(0.125f);
    EXPECT_EQ(mover->target, (Vec3{1.5f, 0, 3}));
    EXPECT_GT(t().position().z, 0.0f);
}

TEST_F(PathMoverTest, LookRotationOfNoDirectionIsTheIdentity) {
    // Ties in with holding at a target: no distance left gives no direction, hence the identity,
    // hence no turn.
    EXPECT_TRUE(PathMover::LookRotation(Vec3::zero(), Vec3::up()) == Quat::identity());
    EXPECT_TRUE(PathMover::LookRotation({1, 0, 0}, Vec3::up()) == Quat::euler(0, 90, 0));
}

TEST_F(PathMoverTest, AMoverWithoutItsLineStillFlies) {
    mover->fastLineRenderer = nullptr;
    mover->addPath(drawn(1, 0.5f));
    mover->addPath(drawn(2, 0.5f));
    mover->SetChekedFinish();
    // The points are 1 and 2 units away, so two steps use up the queue and the other two fly
    // straight.
    for (int i = 0; i < 4; ++i) mover->step(kDt);
    EXPECT_TRUE(mover->isMoveForward);
}
