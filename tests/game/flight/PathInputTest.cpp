/*
 * Drives path drawing on a whole test field with presses, slides and releases, then checks what
 * they leave in the input, in the picked airplane's mover and in its line. A press within reach of
 * an airplane starts a path, and sliding adds spaced points to it. Lifting the finger, entering
 * the landing zone or stopping the game time finishes it. Most airplanes are spawned with their
 * own position as the target, so they hold still until touched. Each pointer call also runs a
 * frame, so flight goes on between a press and the checks after it. The table tests build a new
 * field for each case, so one case's airplanes and input state do not reach the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/SpriteRenderer.h"
#include "game/flight/FlightFieldHarness.h"
#include "game/flight/Parking.h"

using engine::Vec3;
using flighttest::FlightField;

namespace {

class PathInputTest : public ::testing::Test {
protected:
    // If the scene did not load, the test body is skipped, since its first lookup would
    // dereference null.
    void SetUp() override { ASSERT_TRUE(field.loaded); }
    // An airplane that holds where it stands.
    engine::GameObject& holding(const Vec3& at) { return field.spawn(at, at); }

    FlightField field;
};

// Height is left out because drawn points lie at y = -0.5 while airplanes are placed at y = 0. A
// point directly under an airplane is therefore at distance 0.
float flatDistance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

TEST_F(PathInputTest, PointsStartOnTheAirplaneAreSpacedAndGoToItsMoverAndLine) {
    engine::GameObject& plane = holding({-6, 0, 4});
    field.press({-6, 0, 4});
    ASSERT_TRUE(field.input().ClickBiplane);
    EXPECT_EQ(field.input().pathMover.get(), &FlightField::mover(plane));
    EXPECT_EQ(field.input().currentClick.get(), &plane);
    field.slide({-6, 0, 4}, {6, 0, 4}, 120);  // 0.1 units a frame

    const std::vector<Vec3>& points = field.input().points;
    // Twelve units cut into stretches of a little over 2.0 give about five points after the first,
    // so five in all is a lenient floor.
    ASSERT_GE(points.size(), 5u);
    EXPECT_LT(flatDistance(points.front(), {-6, 0, 4}), 0.01f) << "the first point is where the airplane was touched";
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_FLOAT_EQ(points[i].y, -0.5f);
        if (i > 0) {
            // More than 2.0 apart on the ground plane; never a point per frame.
            EXPECT_GT(flatDistance(points[i], points[i - 1]), 1.9f) << i;
            EXPECT_LT(flatDistance(points[i], points[i - 1]), 2.2f) << i;
        }
    }
    // The line and the input's points are separate lists. Flight uses up the line from its start
    // while `points` keeps the whole path, so only their last entries are compared.
    const engine::PathLine& line = FlightField::line(plane);
    ASSERT_FALSE(line.points.empty());
    EXPECT_EQ(line.points.back().position, points.back());
    EXPECT_FLOAT_EQ(line.points.back().width, 0.9f);
    EXPECT_EQ(line.points.back().rounded, 5);
    EXPECT_TRUE(FlightField::mover(plane).isPathCreate);
    EXPECT_FALSE(FlightField::mover(plane).isCheckFinish) << "not finished while the finger is down";

    field.release({6, 0, 4});
    EXPECT_FALSE(field.input().ClickBiplane);
    EXPECT_FALSE(field.input().hasCurrentClick());
    EXPECT_TRUE(FlightField::mover(plane).isCheckFinish);
    EXPECT_EQ(field.input().pathMover.get(), &FlightField::mover(plane)) << "the last mover is kept";
}

TEST_F(PathInputTest, DrawingIntoTheLandingZoneEndsThePathUntilTheNextPress) {
    engine::GameObject& plane = holding({8, 0, 0});
    field.press({8, 0, 0});
    // The finger moves 17 / 40 = 0.425 in z per frame and passes z = -14 at step 33, so the last
    // steps run inside the zone with the finger still down.
    field.slide({8, 0, 0}, {0, 0, -17}, 40);  // the zone's edge is at z = -14
    EXPECT_TRUE(field.input().isFinish);
    EXPECT_FALSE(field.input().ClickBiplane);
    EXPECT_TRUE(FlightField::mover(plane).isCheckFinish) << "the path is finished at once";
    // This has to be a copy. A reference would compare the list with itself after the next slide.
    const std::vector<Vec3> drawn = field.input().points;
    ASSERT_FALSE(drawn.empty());
    EXPECT_GT(drawn.back().z, -14.0f) << "the last point lies before the zone";

    field.slide({0, 0, -17}, {-10, 0, 10}, 40);
    EXPECT_EQ(field.input().points, drawn) << "nothing more is drawn during this press, even over the airplane";
    field.release({-10, 0, 10});

    engine::GameObject& other = holding({-10, 0, 10});
    field.press({-10, 0, 10});
    EXPECT_FALSE(field.input().isFinish);
    EXPECT_TRUE(field.input().ClickBiplane);
    EXPECT_EQ(field.input().currentClick.get(), &other);
    // A single point shows that the new press threw away the earlier path and did not add to it.
    EXPECT_EQ(field.input().points.size(), 1u);
}

TEST_F(PathInputTest, APressThatStartsOnTheLandingZoneDoesNothingUntilItMeetsAnAirplane) {
    engine::GameObject& plane = holding({8, 0, -10});
    field.press({0, 0, -18});
    EXPECT_FALSE(field.input().ClickBiplane);
    // The flag must stay clear here: once set, it blocks drawing for the rest of the press, and
    // the slide onto the airplane below would start nothing.
    EXPECT_FALSE(field.input().isFinish);
    EXPECT_TRUE(field.input().points.empty());
    field.slide({0, 0, -18}, {8, 0, -10}, 30);
    EXPECT_TRUE(field.input().ClickBiplane) << "sliding onto an airplane during the press starts its path";
    EXPECT_EQ(field.input().currentClick.get(), &plane);
}

TEST_F(PathInputTest, ASecondAirplaneUnderTheFingerIsIgnored) {
    engine::GameObject& first = holding({-6, 0, 10});
    engine::GameObject& second = holding({2, 0, 10});
    field.press({-6, 0, 10});
    field.slide({-6, 0, 10}, {6, 0, 10}, 60);
    EXPECT_EQ(field.input().currentClick.get(), &first);
    EXPECT_TRUE(FlightField::line(second).points.empty());
    EXPECT_FALSE(FlightField::mover(second).isPathCreate);
    // The finger ends at x = 6 and the last point trails it by no more than about the spacing of
    // 2, so it lies past x = 3 if the second airplane at x = 2 did not stop the path.
    EXPECT_GT(field.input().points.back().x, 3.0f) << "the points go on to the first airplane past the second";
    EXPECT_EQ(FlightField::line(first).points.back().position, field.input().points.back());
}

TEST_F(PathInputTest, LiftingTheFingerWhenNoPathIsDrawnChangesNothing) {
    engine::GameObject& plane = holding({-6, 0, 10});
    field.press({-6, 0, 10});
    field.release({-6, 0, 10});
    PathMover& mover = FlightField::mover(plane);
    ASSERT_TRUE(mover.isCheckFinish);
    // Clearing the flag by hand makes a second finish visible. Left true, it would look the same
    // whether or not the later release touched the kept mover.
    mover.isCheckFinish = false;
    field.press({5, 0, -5});
    field.release({5, 0, -5});
    EXPECT_FALSE(mover.isCheckFinish) << "the kept mover is not finished again by an unrelated press";
    EXPECT_FALSE(field.input().ClickBiplane);
}

// Not a fixture test: each case needs a field of its own.
TEST(PathInputStatesTest, TouchingAnAirplaneInAnyFlightStateRestartsItsPathAtTheTouchedPoint) {
    struct Case {
        const char* name;
        std::function<void(FlightField&, engine::GameObject&)> prepare;
        // A finish flag left from the earlier path survives the reset, so the airplane, already on its new
        // first point, flies straight on again at once and its line is emptied.
        bool straightAgain;
    };
    const Case cases[] = {
        {"holding", [](FlightField&, engine::GameObject&) {}, false},
        {"straight flight",
         [](FlightField& f, engine::GameObject& plane) {
             // An airplane already at its target goes over to straight flight once its path is
             // marked finished. The flag stays set afterwards, and that makes this case end
             // differently from the others.
             FlightField::mover(plane).SetChekedFinish();
             f.frames(2);
             ASSERT_TRUE(FlightField::mover(plane).isMoveForward);
         },
         true},
        {"landing approach",
         [](FlightField& f, engine::GameObject& plane) {
             FlightField::mover(plane).idemnaposadky({0, 0, -20});
             f.frames(1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightField f;
        ASSERT_TRUE(f.loaded);
        engine::GameObject& plane = f.spawn({-6, 0, 10}, {-6, 0, 10});
        f.frames(1);
        // Plants an old point on the line before the press. Without it, the checks below could
        // pass even if the press never emptied the line.
        FlightField::line(plane).points.push_back(PathMover::makePoint({1, -0.5f, 1}, 0.9f));
        c.prepare(f, plane);
        // Read after `prepare`, because the airplane may have moved by then. The later tolerance
        // of 0.2 leaves room for movement during the press's own frame.
        const Vec3 at = plane.transform().position();
        f.press(at);
        PathMover& mover = FlightField::mover(plane);
        ASSERT_EQ(f.input().points.size(), 1u);
        EXPECT_EQ(mover.isMoveForward, c.straightAgain);
        EXPECT_TRUE(mover.pathPoints.empty()) << "the touched point was taken as the target in the same frame";
        EXPECT_EQ(mover.currentPoint.position, f.input().points.front());
        EXPECT_LT(flatDistance(mover.target, at), 0.2f);
        const auto& line = FlightField::line(plane).points;
        if (c.straightAgain) {
            EXPECT_TRUE(line.empty());
        } else {
            ASSERT_EQ(line.size(), 1u) << "the old line was thrown away";
            EXPECT_EQ(line.front().position, f.input().points.front());
        }
    }
}

TEST_F(PathInputTest, AFingerHeldStillAddsNothingAndTheAirplaneHoldsAtTheLastPoint) {
    engine::GameObject& plane = holding({-6, 0, 4});
    field.press({-6, 0, 4});
    field.slide({-6, 0, 4}, {0, 0, 4}, 20);
    const std::size_t count = field.input().points.size();
    // Three seconds is enough for the airplane to reach the last point, and a point wrongly added
    // on each frame would show clearly in the count.
    field.frames(180);
    EXPECT_EQ(field.input().points.size(), count);
    const Vec3 last = field.input().points.back();
    EXPECT_LT(flatDistance(plane.transform().position(), last), 0.001f);
    // The finger is still down, so the path is not finished and the airplane waits on its last
    // point where it would otherwise fly straight on.
    EXPECT_FALSE(FlightField::mover(plane).isMoveForward);
}

// Not a fixture test: each case needs a field of its own.
TEST(PathInputStillFingerTest, AFingerHeldStillAddsNothingOverTheFieldOrAnyBorderStrip) {
    struct Case {
        const char* name;
        Vec3 at;
    };
    // The ray meets the ground's top just below the drawn height, but a border box's top 2.5 above it.
    const Case cases[] = {
        {"field", {-6, 0, 10}},
        {"top border", {0, 0, 26.5f}},       // its box spans z 25.7..29.7
        {"bottom border", {10, 0, -26.5f}},  // z -29.7..-25.7, clear of the landing zone
        {"left border", {-15, 0, 10}},       // x -18.7..-14.7
        {"right border", {15, 0, 10}},       // x 14.7..18.7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightField f;
        ASSERT_TRUE(f.loaded);
        f.spawn({0, 0, 10}, {0, 0, 10});
        f.frames(1);
        f.press({0, 0, 10});
        ASSERT_TRUE(f.input().ClickBiplane);
        f.slide({0, 0, 10}, c.at, 40);
        // A reference, so that later growth is seen, while `count` keeps the size from before the
        // wait.
        const std::vector<Vec3>& points = f.input().points;
        ASSERT_LE(flatDistance(points.back(), c.at), PathInput::kMinSpacing) << "the finger got there";
        const std::size_t count = points.size();
        f.frames(120);
        // The spacing has to be measured on the ground plane. Over a border strip the ray's hit is
        // 2.5 above the drawn points, more than the 2.0 spacing, so a distance that included
        // height would add a point on every frame under a still finger.
        EXPECT_EQ(points.size(), count);
        f.release(c.at);
    }
}

TEST_F(PathInputTest, AnAirplaneDestroyedUnderTheFingerIsLetGoOnRelease) {
    engine::GameObject& plane = holding({-6, 0, 4});
    field.press({-6, 0, 4});
    field.slide({-6, 0, 4}, {-2, 0, 4}, 10);
    field.engine.destroy(&plane);
    // Twenty more frames run with the airplane gone, so drawing has to cope with a dead mover. The
    // press keeps ClickBiplane set until the release clears it.
    field.slide({-2, 0, 4}, {6, 0, 4}, 20);
    EXPECT_FALSE(field.input().pathMover.alive());
    EXPECT_TRUE(field.input().ClickBiplane);
    field.release({6, 0, 4});
    EXPECT_FALSE(field.input().ClickBiplane);
    EXPECT_FALSE(field.input().hasCurrentClick());
    engine::GameObject& next = holding({8, 0, -6});
    field.press({8, 0, -6});
    EXPECT_EQ(field.input().currentClick.get(), &next) << "a new press works normally";
}

// Not a fixture test: each case needs a field of its own.
TEST(PathInputPickTest, APressWithinTwoUnitsOfTheCentreStartsThePathWhereverItLands) {
    // The offsets lie 0.1 to either side of the 2.0 reach. The diagonals show that the reach is
    // round: 1.3435 on both axes is 1.9 away and picks, while 1.485 on both is 2.1 away and does
    // not, though a square of half-side 2 would contain it.
    struct Case {
        const char* name;
        Vec3 centre;
        Vec3 offset;
        bool picks;
    };
    const Case cases[] = {
        {"1.9 ahead", {-6, 0, 4}, {0, 0, 1.9f}, true},
        {"1.9 behind", {-6, 0, 4}, {0, 0, -1.9f}, true},
        {"1.9 to the side", {-6, 0, 4}, {1.9f, 0, 0}, true},
        {"1.9 on the diagonal", {-6, 0, 4}, {1.3435f, 0, -1.3435f}, true},
        {"1.9 beside, over the obstacle", {8, 0, 5.6f}, {0, 0, 1.9f}, true},         // its box spans z 7..9
        {"1.9 beside, over the landing zone", {0, 0, -12.3f}, {0, 0, -1.9f}, true},  // the zone starts at z -14
        {"2.1 ahead", {-6, 0, 4}, {0, 0, 2.1f}, false},
        {"2.1 to the side", {-6, 0, 4}, {-2.1f, 0, 0}, false},
        {"2.1 on the diagonal", {-6, 0, 4}, {-1.485f, 0, 1.485f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightField f;
        ASSERT_TRUE(f.loaded);
        engine::GameObject& plane = f.spawn(c.centre, c.centre);
        f.frames(1);
        // Beside the obstacle this lands at z = 5.6 + 1.9 = 7.5, inside its box, and beside the
        // landing zone at z = -12.3 - 1.9 = -14.2, inside the zone. The airplane in reach has to
        // win over both.
        f.press(c.centre + c.offset);
        EXPECT_EQ(f.input().ClickBiplane, c.picks);
        if (!c.picks) {
            EXPECT_TRUE(f.input().points.empty());
            EXPECT_FALSE(FlightField::mover(plane).isPathCreate);
            continue;
        }
        EXPECT_EQ(f.input().pathMover.get(), &FlightField::mover(plane));
        EXPECT_EQ(f.input().currentClick.get(), &plane);
        ASSERT_EQ(f.input().points.size(), 1u);
        EXPECT_LT(flatDistance(f.input().points.front(), c.centre), 0.01f)
            << "a press beside the airplane starts the path on the airplane, not under the finger";
        // In the landing zone case the first step already brings the finger out, to z = -14.2 +
        // 0.33 = -13.87, so the check after the slide is about the press itself not ending the
        // path.
        f.slide(c.centre + c.offset, c.centre + Vec3{0, 0, 8}, 30);
        EXPECT_FALSE(f.input().isFinish) << "the zone under the airplane's reach does not end its path";
        EXPECT_GE(f.input().points.size(), 3u) << "the path goes on under the finger";
    }
}

TEST(PathInputPickTest, OfTwoAirplanesInReachTheNearestIsPicked) {
    struct Case {
        const char* name;
        Vec3 press;
        int picked;  // 0: the left airplane, 1: the right one
    };
    // Centres 3 apart, both holding where they stand: their reaches overlap around x = 0.
    const Case cases[] = {
        {"nearer the left", {-0.2f, 0, 10.5f}, 0},
        {"nearer the right", {0.2f, 0, 10.5f}, 1},
        {"nearer the left, below the line", {-0.1f, 0, 9.0f}, 0},
        {"only the right in reach", {2.9f, 0, 10}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlightField f;
        ASSERT_TRUE(f.loaded);
        // The left airplane is spawned first in each case, so a pick that went by spawn order
        // would fail one of them.
        engine::GameObject* planes[2] = {&f.spawn({-1.5f, 0, 10}, {-1.5f, 0, 10}),
                                         &f.spawn({1.5f, 0, 10}, {1.5f, 0, 10})};
        f.frames(1);
        // At x = -0.2, z = 10.5 the left centre is about 1.39 away and the right one about 1.77.
        // Both are within 2.0, so the distances have to be compared; taking whichever is in reach
        // is not enough.
        f.press(c.press);
        ASSERT_TRUE(f.input().ClickBiplane);
        EXPECT_EQ(f.input().currentClick.get(), planes[c.picked]);
        EXPECT_TRUE(FlightField::mover(*planes[c.picked]).isPathCreate);
        EXPECT_FALSE(FlightField::mover(*planes[1 - c.picked]).isPathCreate);
    }
}

TEST_F(PathInputTest, AnAirplaneOnItsLandingApproachIsReachedOnlyOnItsOwnCollider) {
    engine::GameObject& landing = holding({-6, 0, 4});
    // Setting the flag by hand puts the airplane in its landing state while it stays where the
    // presses expect it.
    FlightField::airplane(landing).isIdemNaPosadky = true;
    // This is 5.7 - 4 = 1.7 from the centre, inside the 2.0 reach but outside the airplane's own
    // 0.5 trigger. A landing airplane gives up the wide reach and keeps the trigger.
    field.press({-6, 0, 5.7f});
    EXPECT_FALSE(field.input().ClickBiplane) << "a press beside it leaves the landing alone";
    field.release({-6, 0, 5.7f});
    field.press({-6, 0, 4});
    EXPECT_TRUE(field.input().ClickBiplane) << "a press on it still takes it, as the drawing input always did";
    EXPECT_EQ(field.input().currentClick.get(), &landing);
}

TEST(PathInputPickTest, ThePickAreaTakesNoPartInContacts) {
    FlightField f;
    ASSERT_TRUE(f.loaded);
    // Reaches of 2.0 overlap by 1.0, the airplanes' own triggers (0.5) stay 2.0 apart.
    engine::GameObject& left = f.spawn({-1.5f, 0, 10}, {-1.5f, 0, 10});
    engine::GameObject& right = f.spawn({1.5f, 0, 10}, {1.5f, 0, 10});
    // Its reach is over the landing zone (z -14..-22), its trigger is not.
    engine::GameObject& byZone = f.spawn({0, 0, -12.4f}, {0, 0, -12.4f});
    // Its reach is over the left border (x -18.7..-14.7), its trigger is not.
    engine::GameObject& byBorder = f.spawn({-13.4f, 0, 0}, {-13.4f, 0, 0});
    // Three seconds give a wrong contact time to show in a counter. The airplane at z = -12.4
    // reaches to -14.4, inside the landing zone, while its trigger ends at -12.9. The one at x =
    // -13.4 reaches to -15.4, inside the border, while its trigger ends at -13.9.
    f.frames(180);
    EXPECT_EQ(f.planeCrash, 0);
    EXPECT_EQ(f.heroDie, 0);
    EXPECT_EQ(f.board().countDeath, 0);
    for (engine::GameObject* plane : {&left, &right, &byZone, &byBorder}) {
        EXPECT_FALSE(plane->isDestroyRequested()) << plane->name();
        EXPECT_FALSE(FlightField::airplane(*plane).isCheck) << plane->name();
        EXPECT_TRUE(FlightField::airplane(*plane).isDetected) << plane->name();
    }
    f.press({-13.4f, 0, 1.9f});
    EXPECT_EQ(f.input().currentClick.get(), &byBorder) << "and yet each can be picked";
}

TEST_F(PathInputTest, ThePickedAirplaneShowsItsRingWhileItsPathIsDrawn) {
    engine::GameObject& plane = holding({-6, 0, 4});
    engine::GameObject& other = holding({6, 0, 4});
    PathMover& mover = FlightField::mover(plane);
    ASSERT_TRUE(mover.pickRing);
    EXPECT_FALSE(mover.pickRing->activeSelf());
    // The press is 1.5 from the centre, so the ring must also appear when the finger is beside the
    // airplane and not on it.
    field.press({-6, 0, 5.5f});
    EXPECT_TRUE(mover.pickRing->activeSelf());
    field.slide({-6, 0, 5.5f}, {0, 0, 10}, 30);
    EXPECT_TRUE(mover.pickRing->activeSelf());
    EXPECT_FALSE(FlightField::mover(other).pickRing->activeSelf());
    field.release({0, 0, 10});
    EXPECT_FALSE(mover.pickRing->activeSelf()) << "gone when the finger lifts";

    field.press({6, 0, 4});
    // This path ends by entering the zone while the finger is still down, so the ring has to go
    // without a release.
    field.slide({6, 0, 4}, {0, 0, -17}, 40);
    ASSERT_TRUE(field.input().isFinish);
    EXPECT_FALSE(FlightField::mover(other).pickRing->activeSelf()) << "gone when the path reaches the zone";
}

TEST_F(PathInputTest, ThePathTipSitsOnTheEndOfThePathAndPointsAlongIt) {
    engine::GameObject& plane = holding({-6, 0, 4});
    PathMover& mover = FlightField::mover(plane);
    ASSERT_TRUE(mover.pathTip);
    field.press({-6, 0, 4});
    EXPECT_FALSE(mover.pathTip->activeSelf()) << "no tip while the path ends under the airplane";
    field.slide({-6, 0, 4}, {4, 0, 4}, 40);
    // One more frame lets the tip be placed for the last point the slide added.
    field.frames(1);
    ASSERT_TRUE(mover.pathTip->activeSelf());
    const engine::PathLine& line = FlightField::line(plane);
    EXPECT_LT(flatDistance(mover.pathTip->transform().position(), line.points.back().position), 1e-3f);
    const Vec3 facing = mover.pathTip->transform().forward();
    EXPECT_GT(facing.x, 0.99f) << "drawn towards +x";

    // The path turns by a right angle here. Eight units are long enough for several points after
    // the corner, so the last stretch runs along +z and the tip must turn with it.
    field.slide({4, 0, 4}, {4, 0, 12}, 40);
    field.frames(1);
    EXPECT_LT(flatDistance(mover.pathTip->transform().position(), line.points.back().position), 1e-3f)
        << "it follows the end as the path grows";
    EXPECT_GT(mover.pathTip->transform().forward().z, 0.99f);

    field.release({4, 0, 12});
    // The release finished the path, so the airplane flies over the remaining points and the line
    // empties. The limit of 600 frames, ten seconds, keeps a stuck airplane from hanging the test.
    for (int i = 0; i < 600 && !line.points.empty(); ++i) field.frames(1);  // flown to the end
    EXPECT_TRUE(line.points.empty());
    EXPECT_FALSE(mover.pathTip->activeSelf());
}

TEST_F(PathInputTest, APathThatReachesTheLandingZoneTakesTheRunwaysColour) {
    engine::GameObject& plane = holding({8, 0, 0});
    const engine::Color runway = field.engine.find("LandingZone")->getComponent<Parking>()->pathColor;
    // If the runway were white too, the colour checks below would pass without any recolouring.
    ASSERT_NE(runway, engine::Color::white());
    field.press({8, 0, 0});
    // Stops at z = -8, short of the zone's edge at -14, so the path has points but no runway
    // colour yet.
    field.slide({8, 0, 0}, {4, 0, -8}, 30);
    const engine::PathLine& line = FlightField::line(plane);
    ASSERT_GE(line.points.size(), 2u);
    for (const auto& p : line.points) EXPECT_EQ(p.color, engine::Color::white()) << "white while it ends elsewhere";
    field.slide({4, 0, -8}, {0, 0, -17}, 30);
    ASSERT_TRUE(field.input().isFinish);
    ASSERT_FALSE(line.points.empty());
    // Points drawn while the path was still white must change as well, so reaching the zone
    // recolours the whole line and not just its end.
    for (const auto& p : line.points) EXPECT_EQ(p.color, runway);
    // The queue needs the colour because the line is refilled from it during flight. If only the
    // line were recoloured, the white would come back at the next point reached.
    for (const auto& p : FlightField::mover(plane).pathPoints) EXPECT_EQ(p.color, runway) << "the queue too";
    field.frames(30);  // points reached: the line is rebuilt from the queue and keeps the colour
    for (const auto& p : line.points) EXPECT_EQ(p.color, runway);
    EXPECT_EQ(FlightField::mover(plane).pathTip->getComponent<engine::SpriteRenderer>()->color, runway)
        << "the tip is tinted with it";
    field.release({0, 0, -17});

    // The airplane has been flying in the meantime, so the press goes to where it is now.
    field.press(plane.transform().position());
    ASSERT_TRUE(field.input().ClickBiplane);
    field.slide(plane.transform().position(), {10, 0, 10}, 30);
    ASSERT_FALSE(line.points.empty());
    for (const auto& p : line.points) EXPECT_EQ(p.color, engine::Color::white()) << "a new path starts white";
}

TEST_F(PathInputTest, WhileTheGameTimeStandsStillNothingIsDrawn) {
    engine::GameObject& plane = holding({-6, 0, 4});
    engine::GameObject& other = holding({6, 0, 4});
    field.press({-6, 0, 4});
    field.slide({-6, 0, 4}, {-2, 0, 4}, 10);
    ASSERT_TRUE(field.input().ClickBiplane);
    const std::size_t drawn = field.input().points.size();
    field.engine.setTimeScale(0.0f);
    // Frames still run at time scale 0, and the input uses this one to finish the path although
    // the finger has not lifted.
    field.frames(1);
    EXPECT_FALSE(field.input().ClickBiplane) << "the path being drawn is finished where it stands";
    EXPECT_TRUE(FlightField::mover(plane).isCheckFinish);
    EXPECT_FALSE(FlightField::mover(plane).pickRing->activeSelf());
    field.slide({-2, 0, 4}, {2, 0, 4}, 10);
    field.release({2, 0, 4});
    field.press({6, 0, 4});
    field.slide({6, 0, 4}, {6, 0, 12}, 10);
    EXPECT_FALSE(field.input().ClickBiplane);
    EXPECT_FALSE(FlightField::mover(other).isPathCreate);
    // The press on the other airplane neither cleared the earlier points nor added to them.
    EXPECT_EQ(field.input().points.size(), drawn);
    // Lifting before time starts again makes the next press a new one, not the rest of a press
    // that was ignored.
    field.release({6, 0, 12});

    field.engine.setTimeScale(1.0f);
    field.press({6, 0, 4});
    EXPECT_EQ(field.input().currentClick.get(), &other) << "the pointer is the field's again";
}
