// The autopilot on the test field: planned ways keep clear of the obstacle and the no-landing zone and
// end over the landing zone, and a way drawn through the real input path lands the airplane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestFieldSupport.h"
#include "app/sim/Autopilot.h"
#include "app/sim/FieldPlanner.h"
#include "app/sim/Pointer.h"
#include "engine/physics/Collider.h"

using engine::Vec3;
using testfield::TestFieldRun;
namespace physics = engine::physics;

namespace {

float flatDistance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Points every `step` along a polyline, corners included.
std::vector<Vec3> densify(const std::vector<Vec3>& way, float step) {
    std::vector<Vec3> out;
    for (std::size_t i = 1; i < way.size(); ++i) {
        const float length = flatDistance(way[i - 1], way[i]);
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int k = 0; k < n; ++k) out.push_back(engine::lerp(way[i - 1], way[i], static_cast<float>(k) / n));
    }
    if (!way.empty()) out.push_back(way.back());
    return out;
}

bool sphereTouches(const Vec3& p, float radius, const physics::Shape& shape) {
    return physics::overlaps(physics::Shape{physics::Sphere{p, radius}}, shape);
}

bool insideFootprint(const Vec3& p, const physics::Box& box) {
    const physics::OrientedBox ob = physics::OrientedBox::from(box);
    const Vec3 local = ob.toLocal({p.x, box.center.y, p.z});
    return std::abs(local.x) <= box.halfExtents.x && std::abs(local.z) <= box.halfExtents.z;
}

}  // namespace

class FieldPlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(field.loaded);
        model = sim::FieldModel::fromScene(field.engine);
    }
    TestFieldRun field;
    sim::FieldModel model;
};

TEST_F(FieldPlannerTest, ReadsTheObstacleTheNoLandingZoneTheLandingZoneAndTheBordersFromTheScene) {
    EXPECT_EQ(model.obstacles.size(), 1u);
    EXPECT_EQ(model.noLanding.size(), 1u);
    EXPECT_EQ(model.borders.size(), 4u);
    ASSERT_EQ(model.landingZones.size(), 1u);
    EXPECT_NEAR(model.landingZones[0].landingPoint.z, -20.0f, 1e-4f);
}

TEST_F(FieldPlannerTest, PlannedWaysKeepClearOfTheObstacleAndEndOverTheLandingZoneFromAnAllowedSide) {
    const sim::FieldPlanner planner(model, 0.0f);
    const float r = planner.settings().airplaneRadius;
    // Starts all round the field; (12, 14) has the obstacle between it and the runway, (12, -18) sits
    // on the no-landing zone's side of the runway.
    const std::vector<Vec3> starts = {{12, 0, 14},  {8, 0, 12},    {-14, 0, 20}, {0, 0, 25},
                                      {12, 0, -18}, {-13, 0, -24}, {14, 0, 0},   {2, 0, -25}};
    for (const Vec3& start : starts) {
        SCOPED_TRACE("from " + std::to_string(start.x) + ", " + std::to_string(start.z));
        const std::optional<sim::Plan> plan = planner.plan(start, {});
        ASSERT_TRUE(plan);
        EXPECT_TRUE(plan->clear);
        ASSERT_GE(plan->drawn.size(), 3u);
        EXPECT_LT(flatDistance(plan->drawn.front(), start), 1e-3f) << "the way starts at the airplane";
        EXPECT_TRUE(insideFootprint(plan->drawn.back(), model.landingZones[0].box)) << "the finger ends over the zone";

        // Where the drawn points end, the airplane flies on along the last stretch: it must be long and
        // straight, so the facing has come round and carries the airplane into the zone.
        const Vec3 edge = plan->drawn[plan->drawn.size() - 2];
        const Vec3 before = plan->drawn[plan->drawn.size() - 3];
        EXPECT_GE(flatDistance(before, edge), 4.0f);
        EXPECT_FALSE(insideFootprint(edge, model.landingZones[0].box)) << "the last drawn point is still drawn";

        for (const Vec3& p : densify(plan->flight.points, 0.1f)) {
            for (const physics::Shape& obstacle : model.obstacles)
                ASSERT_FALSE(sphereTouches({p.x, 0, p.z}, r, obstacle))
                    << "touches the obstacle at " << p.x << ", " << p.z;
            for (const physics::Shape& border : model.borders) ASSERT_FALSE(sphereTouches({p.x, 0, p.z}, r, border));
        }
        // Up to the moment it meets the zone, the airplane stays out of the no-landing zone.
        std::vector<Vec3> approach(plan->drawn.end() - 3, plan->drawn.end() - 1);
        approach.push_back(engine::lerp(approach[1], plan->drawn.back(), 0.5f));
        for (const Vec3& p : densify(approach, 0.1f))
            for (const physics::Shape& zone : model.noLanding)
                ASSERT_FALSE(sphereTouches({p.x, 0, p.z}, r, zone)) << "meets the zone from the no-landing side";
    }
}

TEST_F(FieldPlannerTest, AWayKeepsItsDistanceFromAnotherAirplaneAtTheSameMoment) {
    const sim::FieldPlanner planner(model, 0.0f);
    const Vec3 start{0, 0, 20};
    const std::optional<sim::Plan> alone = planner.plan(start, {});
    ASSERT_TRUE(alone);
    // Another airplane that comes the other way along the same line meets the lone way head-on.
    sim::Trajectory other;
    other.points = {{alone->flight.points.back().x, 0, -4}, {0, 0, 24}};
    ASSERT_LT(planner.closestApproach(alone->flight, {other}), 1.0f) << "the case must show a collision";

    const std::optional<sim::Plan> plan = planner.plan(start, {other});
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->clear);
    EXPECT_GE(planner.closestApproach(plan->flight, {other}), 1.5f);
}

namespace {

// The nearest the flight and any other airplane come at the check moments, every moment looked at.
float nearestAtEveryMoment(const sim::Trajectory& flight, const std::vector<sim::Trajectory>& others) {
    float best = 1e9f;
    const float duration = flight.length() / flight.speed;
    for (float t = 0.0f; t <= duration; t += 0.05f) {
        const std::optional<Vec3> p = flight.at(t);
        if (!p) break;
        for (const sim::Trajectory& other : others)
            if (const std::optional<Vec3> q = other.at(t))
                best = std::min(best, sim::flatHypot(p->x - q->x, p->z - q->z));
    }
    return best;
}

sim::Trajectory flying(std::vector<Vec3> points, float speed, bool holds = false) {
    sim::Trajectory t;
    t.points = std::move(points);
    t.speed = speed;
    t.holdsAtEnd = holds;
    return t;
}

}  // namespace

// The closest approach is the nearest of all the check moments, to the bit, whatever moments it passes over
// while the others are far: airplanes that come near only late, after a turn, faster than the flight, that
// hold, stand still or are gone early.
TEST_F(FieldPlannerTest, TheClosestApproachIsTheNearestOfEveryMoment) {
    const sim::FieldPlanner planner(model, 0.0f);
    const sim::Trajectory flight = flying({{0, 0, 20}, {0, 0, 0}, {-6, 0, -16}}, 4.0f);
    struct Case {
        const char* name;
        std::vector<sim::Trajectory> others;
        float nearestBelow;  // what the case must come to, for the moments passed over to matter
    };
    const std::vector<Case> cases = {
        {"far, then across the end late", {flying({{-40, 0, -14}, {30, 0, -14}}, 4.0f)}, 1.5f},
        {"faster than the flight, from far away", {flying({{88, 0, -10}, {-20, 0, -10}}, 12.0f)}, 3.0f},
        {"turns in from far", {flying({{30, 0, 20}, {30, 0, -10}, {-10, 0, -10}}, 8.0f)}, 3.0f},
        {"holds near the end", {flying({{30, 0, 0}, {-5, 0, -13}}, 5.0f, true)}, 1.0f},
        {"stands still near the way", {flying({{1.5f, 0, 4}, {20, 0, 4}}, 0.0f)}, 2.0f},
        {"gone early, another near late",
         {flying({{2, 0, 20}, {2, 0, 17}}, 4.0f), flying({{25, 0, -25}, {-6, 0, -15}}, 3.0f)},
         2.5f},
        {"head-on", {flying({{-6, 0, -16}, {0, 0, 0}, {0, 0, 20}}, 4.0f)}, 0.5f},
        {"holds by the start, then one three times as fast head-on from far",
         {flying({{1, 0, 20}}, 4.0f, true), flying({{-26.7f, 0, -71.1f}, {-6, 0, -16}, {0, 0, 0}, {0, 0, 20}}, 12.0f)},
         0.9f},
        {"passes one, then meets one head-on from far",
         {flying({{10, 0, 20}}, 4.0f, true),
          flying({{-20.04f, 0, -53.45f}, {-6, 0, -16}, {0, 0, 0}, {0, 0, 20}}, 4.0f)},
         3.5f},
        {"never near", {flying({{40, 0, 30}, {40, 0, -30}}, 4.0f)}, 1e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float want = nearestAtEveryMoment(flight, c.others);
        ASSERT_LT(want, c.nearestBelow) << "the case must come this near";
        const float got = planner.closestApproach(flight, c.others);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " for " << want;
    }
}

namespace {

// Two plans alike to the last bit.
void expectSamePlan(const std::optional<sim::Plan>& a, const std::optional<sim::Plan>& b) {
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) return;
    auto same = [](const std::vector<Vec3>& x, const std::vector<Vec3>& y) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const Vec3& p, const Vec3& q) {
                   return std::memcmp(&p, &q, sizeof(Vec3)) == 0;
               });
    };
    EXPECT_TRUE(same(a->drawn, b->drawn));
    EXPECT_TRUE(same(a->flight.points, b->flight.points));
    EXPECT_EQ(a->clear, b->clear);
    EXPECT_EQ(std::memcmp(&a->closestApproach, &b->closestApproach, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&a->cost, &b->cost, sizeof(float)), 0);
}

}  // namespace

// A planner built after another reuses what that one worked out about the scenery only when the scenery
// is the same: whatever changed, it plans exactly as one built afresh for the new field.
TEST_F(FieldPlannerTest, APlannerBuiltAfterAnotherPlansAsOneBuiltAfresh) {
    struct Change {
        const char* what;
        float height;
        void (*apply)(sim::FieldModel&);
    };
    const Change changes[] = {
        {"the landing zone pulses", 0.0f,
         [](sim::FieldModel& m) { m.landingZones[0].box.halfExtents = m.landingZones[0].box.halfExtents * 1.1f; }},
        {"nothing", 0.0f, [](sim::FieldModel&) {}},
        {"the obstacle moves", 0.0f,
         [](sim::FieldModel& m) { std::get<physics::Box>(m.obstacles[0]).center.x += 3.0f; }},
        {"the no-landing zone grows", 0.0f,
         [](sim::FieldModel& m) {
             if (auto* box = std::get_if<physics::Box>(&m.noLanding[0])) box->halfExtents = box->halfExtents * 1.5f;
             if (auto* sphere = std::get_if<physics::Sphere>(&m.noLanding[0])) sphere->radius *= 1.5f;
         }},
        {"a border goes", 0.0f, [](sim::FieldModel& m) { m.borders.pop_back(); }},
        {"the height changes", 0.75f, [](sim::FieldModel&) {}},
    };
    ASSERT_TRUE(std::holds_alternative<physics::Box>(model.obstacles.at(0)));
    const sim::FieldPlanner earlier(model, 0.0f);
    sim::Trajectory other;
    other.points = {{-10, 0, -4}, {10, 0, 20}};
    const std::vector<Vec3> starts = {{12, 0, 14}, {8, 0, 12}, {-14, 0, 20}, {12, 0, -18}, {14, 0, 0}};
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        sim::FieldModel changed = model;
        change.apply(changed);
        const sim::FieldPlanner after(changed, change.height, {}, &earlier);
        const sim::FieldPlanner afresh(changed, change.height);
        for (const Vec3& start : starts) {
            SCOPED_TRACE("from " + std::to_string(start.x) + ", " + std::to_string(start.z));
            expectSamePlan(after.plan(start, {}), afresh.plan(start, {}));
            expectSamePlan(after.plan(start, {other}), afresh.plan(start, {other}));
        }
    }
}

// What a plan works out about the other airplanes is its own: plans made in between, with other
// traffic or none, leave the next plan of the same case exactly as it was.
TEST_F(FieldPlannerTest, APlanDependsOnlyOnItsOwnTraffic) {
    const sim::FieldPlanner planner(model, 0.0f);
    const Vec3 start{0, 0, 20};
    sim::Trajectory headOn;
    headOn.points = {{0, 0, -4}, {0, 0, 24}};
    sim::Trajectory across;
    across.points = {{-12, 0, 10}, {12, 0, 4}};
    across.holdsAtEnd = true;
    const std::vector<std::vector<sim::Trajectory>> traffics = {{headOn}, {across}, {headOn, across}, {}};
    std::vector<std::optional<sim::Plan>> first;
    for (const auto& traffic : traffics) first.push_back(planner.plan(start, traffic));
    ASSERT_TRUE(first[0] && first[1]);
    auto sameWay = [](const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const Vec3& p, const Vec3& q) { return p == q; });
    };
    ASSERT_FALSE(sameWay(first[0]->drawn, first[1]->drawn)) << "the case must have the traffic change the way";
    for (std::size_t round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < traffics.size(); ++k) {
            const std::size_t t = round == 0 ? traffics.size() - 1 - k : k;
            SCOPED_TRACE("traffic " + std::to_string(t) + ", round " + std::to_string(round));
            expectSamePlan(planner.plan(start, traffics[t]), first[t]);
        }
}

// The planner's distances are the library's to the bit, or the ways planned would change: over the field's
// differences, the grid's own steps, tiny, huge and lopsided sides, and the infinite and NaN ones.
// An airplane that stays where it is for ever, told as one point it holds at (beyond its way from the
// first moment on) or as a way it flies at no speed (at its first point at every moment), is the same
// traffic: the plans around it are alike to the bit, however the planner looks the moments up.
TEST_F(FieldPlannerTest, AnAirplaneHoldingBeyondItsWayIsTheSameTrafficAsOneThatNeverMoves) {
    const sim::FieldPlanner planner(model, 0.0f);
    const Vec3 start{0, 0, 20};
    const std::optional<sim::Plan> alone = planner.plan(start, {});
    ASSERT_TRUE(alone);
    const float duration = alone->flight.length() / alone->flight.speed;
    for (const float into : {0.3f, 0.5f, 0.7f}) {
        SCOPED_TRACE("in the way at " + std::to_string(into));
        const std::optional<Vec3> spot = alone->flight.at(into * duration);
        ASSERT_TRUE(spot);
        sim::Trajectory holding;
        holding.points = {{spot->x, 0, spot->z}};
        holding.holdsAtEnd = true;
        sim::Trajectory still;
        still.points = {{spot->x, 0, spot->z}, {spot->x + 5.0f, 0, spot->z - 5.0f}};
        still.speed = 0.0f;
        const std::optional<sim::Plan> around = planner.plan(start, {holding});
        ASSERT_TRUE(around);
        const bool sameWay = around->drawn.size() == alone->drawn.size() &&
                             std::equal(around->drawn.begin(), around->drawn.end(), alone->drawn.begin(),
                                        [](const Vec3& p, const Vec3& q) { return p == q; });
        ASSERT_FALSE(sameWay) << "the case must have the airplane change the way";
        expectSamePlan(around, planner.plan(start, {still}));
        expectSamePlan(planner.plan(start, {holding, still}), planner.plan(start, {still, still}));
    }
}

TEST(FlatHypotTest, GivesWhatStdHypotGivesToTheBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<float, float>> sides = {
        {0.0f, 0.0f},     {-0.0f, 0.0f},    {0.5f, 0.5f},   {0.5f, 0.0f},   {3.0f, 4.0f},    {-13.9f, 20.33f},
        {1e-30f, 1e-30f}, {1e-45f, 3e-45f}, {1e30f, 1e30f}, {3e38f, 3e38f}, {1e20f, 1e-20f}, {0.1f, 1e7f},
        {inf, 1.0f},      {1.0f, -inf},     {inf, nan},     {nan, 2.0f},    {2.0f, nan},     {-inf, -inf}};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> field(-60.0f, 60.0f);
    std::uniform_int_distribution<int> exponent(-140, 120);
    for (int k = 0; k < 200000; ++k) sides.emplace_back(field(random), field(random));
    for (int k = 0; k < 50000; ++k)
        sides.emplace_back(std::ldexp(field(random), exponent(random)), std::ldexp(field(random), exponent(random)));
    // Every half cell and diagonal of the grid, as the search adds them up.
    for (int i = -120; i <= 120; ++i)
        for (int j = -120; j <= 120; ++j)
            sides.emplace_back(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j));
    int wrong = 0;
    for (const auto& [dx, dz] : sides) {
        const float want = std::hypot(dx, dz);
        const float got = sim::flatHypot(dx, dz);
        const bool same = std::isnan(want) ? std::isnan(got) : std::memcmp(&want, &got, sizeof want) == 0;
        if (!same && ++wrong <= 5) ADD_FAILURE() << "sides " << dx << ", " << dz << ": " << got << " for " << want;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(FingerStepsTest, StepsAreFarEnoughApartToBeDrawnAndKeepEveryCorner) {
    const std::vector<Vec3> way = {{0, 0, 0}, {10, 0, 0}, {10, 0, 3}, {10, 0, 3.5f}, {4, 0, 9}};
    const std::vector<Vec3> steps = sim::fingerSteps(way, 2.2f);
    ASSERT_GE(steps.size(), 5u);
    EXPECT_TRUE(steps.front() == way.front());
    EXPECT_TRUE(steps.back() == way.back());
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) {
        EXPECT_GT(flatDistance(steps[i - 1], steps[i]), 2.0f) << "step " << i;
        EXPECT_LE(flatDistance(steps[i - 1], steps[i]), 4.4f + 1e-3f) << "step " << i;
    }
    // The corners far enough from their neighbours are passed exactly, so the flight does not cut them.
    for (const Vec3& corner : {way[1], way[2]})
        EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [&](const Vec3& s) { return s == corner; }));
}

TEST(AutopilotTest, DrawsThroughThePointerAndLandsEachAirplaneWithoutACrash) {
    struct Case {
        Vec3 from, to;
    };
    // Flying in from the right across the obstacle's corner, from the top, and from the runway's
    // no-landing side.
    const std::vector<Case> cases = {
        {{14, 0, 12}, {-15, 0, 6}}, {{-6, 0, 25}, {4, 0, -26}}, {{14, 0, -18}, {-15, 0, -16}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from.x) + ", " + std::to_string(c.from.z));
        TestFieldRun field;
        ASSERT_TRUE(field.loaded);
        sim::Pointer pointer(field.engine);
        sim::Autopilot pilot(field.engine, pointer, 1);
        engine::Ref<engine::GameObject> plane = &field.spawn(c.from, c.to);
        double now = 0.0;
        for (int frame = 0; frame < 60 * 30 && plane; ++frame) {
            pilot.beforeFrame(now);
            field.engine.tick(1.0 / 60.0);
            now += 1.0 / 60.0;
        }
        EXPECT_FALSE(plane) << "the airplane is still in the air";
        EXPECT_EQ(field.landings, 1);
        EXPECT_EQ(field.crashes, 0);
        EXPECT_EQ(pilot.pathsDrawn(), 1) << "one press, one way";
    }
}
