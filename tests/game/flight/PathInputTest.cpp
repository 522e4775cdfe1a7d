#include <gtest/gtest.h>

#include <functional>

#include "game/flight/FlightFieldHarness.h"

using engine::Vec3;
using flighttest::FlightField;

namespace {

class PathInputTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(field.loaded); }
    // An airplane that holds where it stands.
    engine::GameObject& holding(const Vec3& at) { return field.spawn(at, at); }

    FlightField field;
};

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
    field.slide({8, 0, 0}, {0, 0, -17}, 40);  // the zone's edge is at z = -14
    EXPECT_TRUE(field.input().isFinish);
    EXPECT_FALSE(field.input().ClickBiplane);
    EXPECT_TRUE(FlightField::mover(plane).isCheckFinish) << "the path is finished at once";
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
    EXPECT_EQ(field.input().points.size(), 1u);
}

TEST_F(PathInputTest, APressThatStartsOnTheLandingZoneDoesNothingUntilItMeetsAnAirplane) {
    engine::GameObject& plane = holding({8, 0, -10});
    field.press({0, 0, -18});
    EXPECT_FALSE(field.input().ClickBiplane);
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
    EXPECT_GT(field.input().points.back().x, 3.0f) << "the points go on to the first airplane past the second";
    EXPECT_EQ(FlightField::line(first).points.back().position, field.input().points.back());
}

TEST_F(PathInputTest, LiftingTheFingerWhenNoPathIsDrawnChangesNothing) {
    engine::GameObject& plane = holding({-6, 0, 10});
    field.press({-6, 0, 10});
    field.release({-6, 0, 10});
    PathMover& mover = FlightField::mover(plane);
    ASSERT_TRUE(mover.isCheckFinish);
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
        FlightField::line(plane).points.push_back(PathMover::makePoint({1, -0.5f, 1}, 0.9f));
        c.prepare(f, plane);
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
    field.frames(180);
    EXPECT_EQ(field.input().points.size(), count);
    const Vec3 last = field.input().points.back();
    EXPECT_LT(flatDistance(plane.transform().position(), last), 0.001f);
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
        const std::vector<Vec3>& points = f.input().points;
        ASSERT_LE(flatDistance(points.back(), c.at), PathInput::kMinSpacing) << "the finger got there";
        const std::size_t count = points.size();
        f.frames(120);
        EXPECT_EQ(points.size(), count);
        f.release(c.at);
    }
}

TEST_F(PathInputTest, AnAirplaneDestroyedUnderTheFingerIsLetGoOnRelease) {
    engine::GameObject& plane = holding({-6, 0, 4});
    field.press({-6, 0, 4});
    field.slide({-6, 0, 4}, {-2, 0, 4}, 10);
    field.engine.destroy(&plane);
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
