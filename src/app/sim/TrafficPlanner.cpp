/*
 * Predicts where each airplane will fly, ranks those that need a way by how soon they meet
 * trouble, and chooses a way to draw for one of them. byUrgency() filters with needsPath() and
 * ranks with timeToTrouble(), which samples the courses built by predictOne(); wayFor() plans
 * against the same predictions. A way from wayFor() counts only once its record is handed to
 * drawn(), since predictOne() and needsPath() read records_. Field planners are kept between calls
 * and current_ points at the last one used, so a planner reference lasts only until later builds
 * push it out of planners_.
 */
#include "app/sim/TrafficPlanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/flight/Airplane.h"
#include "game/flight/PathMover.h"

using engine::Vec3;
namespace physics = engine::physics;

namespace sim {
namespace {

constexpr float kStraightReach = 45.0f;  // beyond the field from anywhere in it
constexpr float kLookAhead = 12.0f;      // seconds of trouble worth looking for

// A rigid body that is not kinematic is taken as the sign of a crash; without a rigid body the
// answer is false.
bool crashing(const Airplane& plane) {
    const auto* body = plane.getComponent<engine::Rigidbody>();
    return body && !body->isKinematic();
}

Vec3 atHeight(const Vec3& p, float y) {
    return {p.x, y, p.z};
}

}  // namespace

// Planners survive a reset because they depend on the field and the height, not on airplanes, and
// each reuse compares the field again.
void TrafficPlanner::reset() {
    records_.clear();
    retryAt_.clear();
}

void TrafficPlanner::forgetTheGone() {
    for (auto it = records_.begin(); it != records_.end();) {
        // This split has to match how key() packs the id: first member in the low 32 bits, second
        // in the high 32. Key 0x0000000300000007 gives 7 and 3.
        const engine::ObjectId id{static_cast<std::uint32_t>(it->first & 0xffffffffu),
                                  static_cast<std::uint32_t>(it->first >> 32)};
        it = engine::Object::isAlive(id) ? std::next(it) : records_.erase(it);
    }
}

// Builds the course from the present position onward, all at the airplane's present height. The
// crash case comes first because a wreck is held in place whatever its mover still lists.
Trajectory TrafficPlanner::predictOne(const Airplane& plane) const {
    Trajectory t;
    const PathMover* mover = plane.airplane.get();
    const engine::GameObject& root = mover ? mover->gameObject() : plane.rootObject();
    const Vec3 here = root.transform().position();
    const float y = here.y;
    t.speed = PathMover::kSpeed;
    t.points.push_back(here);
    if (!mover || crashing(plane)) {
        // Its body stays where it is until it is removed, and still wrecks whoever touches it.
        t.holdsAtEnd = true;
        return t;
    }
    if (plane.isIdemNaPosadky) {
        // A target of exactly zero is read as no target; adding it would bend the course through
        // the world's origin.
        if (!(mover->target == Vec3::zero())) t.points.push_back(atHeight(mover->target, y));
        for (const engine::PathPoint& p : mover->pathPoints) t.points.push_back(atHeight(p.position, y));
        return t;
    }
    const auto record = records_.find(root.objectId().key());
    if (mover->isMoveForward) {
        if (record != records_.end()) {
            // Only the kept tail is added, not the mover's points: moving forward is taken to mean
            // that the drawn part is done.
            for (const Vec3& p : record->second.tail.points) t.points.push_back(atHeight(p, y));
        } else {
            const Vec3 f = root.transform().forward();
            t.points.push_back(here + Vec3{f.x, 0, f.z}.normalized() * kStraightReach);
        }
        return t;
    }
    if (!(mover->target == Vec3::zero())) t.points.push_back(atHeight(mover->target, y));
    for (const engine::PathPoint& p : mover->pathPoints) t.points.push_back(atHeight(p.position, y));
    if (!mover->isCheckFinish) {
        t.holdsAtEnd = true;
        return t;
    }
    if (record != records_.end()) {
        for (const Vec3& p : record->second.tail.points) t.points.push_back(atHeight(p, y));
        return t;
    }
    Vec3 direction = root.transform().forward();
    // The final heading comes from the last leg, not from where the nose points now. With last
    // points (0,0) and (3,4) in x and z the direction is (0.6, 0.8), and 45 units more lead to
    // (30, 40).
    if (t.points.size() >= 2) direction = t.points.back() - t.points[t.points.size() - 2];
    direction = Vec3{direction.x, 0, direction.z};
    // Two equal last points give no direction to normalize; the course then ends at the last
    // point.
    if (direction.sqrMagnitude() > 1e-8f) t.points.push_back(t.points.back() + direction.normalized() * kStraightReach);
    return t;
}

std::vector<Trajectory> TrafficPlanner::predict(const Airplane* except) const {
    std::vector<Trajectory> out;
    for (const Airplane* plane : engine_.findObjectsOfType<Airplane>()) {
        if (plane == except) continue;
        out.push_back(predictOne(*plane));
    }
    return out;
}

bool TrafficPlanner::needsPath(const Airplane& plane, double now) const {
    if (plane.isIdemNaPosadky || crashing(plane) || !plane.airplane) return false;
    const engine::GameObject& root = plane.airplane->gameObject();
    const std::uint64_t key = root.objectId().key();
    if (const auto retry = retryAt_.find(key); retry != retryAt_.end() && retry->second > now) return false;
    const auto record = records_.find(key);
    if (record == records_.end()) return true;
    // A drawn way that did not take (the press missed) or that should have ended in a landing by now.
    const PathMover& mover = *plane.airplane;
    if (!mover.isPathCreate) return true;
    return now > record->second.expectedAcceptance + 2.0;
}

// Steps along the present course in tenths of a second and returns the first moment of trouble. A
// result of 12 means that none was seen, not a collision at 12 seconds.
float TrafficPlanner::timeToTrouble(const Airplane& plane, const FieldPlanner& planner,
                                    const std::vector<Trajectory>& others) const {
    const Trajectory course = predictOne(plane);
    // Each trajectory's segment lengths once, for the many moments looked at.
    const std::vector<float> courseSegments = course.segmentLengths();
    std::vector<std::vector<float>> otherSegments;
    otherSegments.reserve(others.size());
    for (const Trajectory& other : others) otherSegments.push_back(other.segmentLengths());
    for (float t = 0.0f; t < kLookAhead; t += 0.1f) {
        const std::optional<Vec3> p = course.at(t, courseSegments);
        // A course with no position left counts as trouble too, so one that runs out is ranked by
        // its end time.
        if (!p) return t;
        if (planner.hitsObstacle(*p, 0.0f)) return t;
        // Another airplane matters only while it has a position at this moment. The distance is
        // taken in x and z alone: offsets of 0.6 and 0.8 are 1.0 apart, under 1.4, whatever the
        // heights.
        for (std::size_t o = 0; o < others.size(); ++o)
            if (const std::optional<Vec3> q = others[o].at(t, otherSegments[o]);
                q && flatHypot(p->x - q->x, p->z - q->z) < 1.4f)
                return t;
    }
    return kLookAhead;
}

const FieldPlanner& TrafficPlanner::plannerFor(float height) {
    return plannerFor(FieldModel::fromScene(engine_), height);
}

const FieldPlanner& TrafficPlanner::plannerFor(FieldModel model, float height) {
    std::vector<float> signature = model.signature();
    // Comparing signatures first spares building the full key when nothing moved. Heights within
    // 0.001 count as equal here, while the key below compares them bit for bit.
    if (current_ && signature == current_->signature && !(std::abs(height - current_->height) > 1e-3f))
        return current_->planner;
    // A landing zone's pulse comes back to the sizes it had: a planner built before from this very field
    // at this very height is the one that would be built now.
    const std::vector<std::uint32_t> whole = wholeField(model, height);
    const auto found = std::find_if(planners_.begin(), planners_.end(),
                                    [&](const std::unique_ptr<KeptPlanner>& p) { return p->whole == whole; });
    if (found != planners_.end()) {
        current_ = found->get();
        current_->signature = std::move(signature);
        return current_->planner;
    }
    // Mostly it is only the pulse that changed the field: the last planner knows the rest of it.
    auto kept = std::make_unique<KeptPlanner>(KeptPlanner{
        whole, std::move(signature), height,
        FieldPlanner(std::move(model), height, PlannerSettings{}, current_ ? &current_->planner : nullptr)});
    // The previous planner has already served the constructor above. current_ must move on before
    // the eviction, which can destroy the planner it pointed to.
    current_ = kept.get();
    // Eviction goes by age of building, not by last use: the ninth planner drops the first built.
    // The others sit behind unique_ptr, so their addresses hold when the vector shifts.
    if (planners_.size() >= kPlannersKept) planners_.erase(planners_.begin());
    planners_.push_back(std::move(kept));
    return current_->planner;
}

const FieldPlanner& TrafficPlanner::sceneryPlannerFor(float height) {
    FieldModel model = FieldModel::fromScene(engine_);
    // A match may have different landing zones, so the planner returned here must not be used to
    // choose a way. The model is moved only after this test has failed.
    if (current_ && current_->planner.sameSceneryAs(model, height)) return current_->planner;
    return plannerFor(std::move(model), height);
}

std::vector<std::uint32_t> TrafficPlanner::wholeField(const FieldModel& model, float height) {
    std::vector<float> numbers = model.signature();
    // What the signature leaves out: the kinds of the shapes, the rest of the landing zones, the height.
    for (const std::vector<physics::Shape>* shapes : {&model.obstacles, &model.borders, &model.noLanding})
        for (const physics::Shape& shape : *shapes) numbers.push_back(static_cast<float>(shape.index()));
    for (const LandingZone& z : model.landingZones)
        numbers.insert(numbers.end(), {z.box.center.y, z.box.halfExtents.y, z.box.rotation.x, z.box.rotation.y,
                                       z.box.rotation.z, z.box.rotation.w, z.landingPoint.y});
    numbers.push_back(height);
    // Bits compare exactly where floats do not: 0.0 and -0.0 differ, and a NaN equals itself, so a
    // key matches its own copy.
    std::vector<std::uint32_t> bits(numbers.size());
    if (!numbers.empty()) std::memcpy(bits.data(), numbers.data(), numbers.size() * sizeof(float));
    return bits;
}

std::vector<Airplane*> TrafficPlanner::byUrgency(double now) {
    std::vector<Airplane*> waiting;
    for (Airplane* plane : engine_.findObjectsOfType<Airplane>())
        if (needsPath(*plane, now)) waiting.push_back(plane);
    if (waiting.empty()) return waiting;
    std::vector<std::pair<float, Airplane*>> ranked;
    {
        const Airplane* first = waiting.front();
        const float height = first->airplane ? first->airplane->gameObject().transform().position().y : 0.0f;
        // The ranking only asks where the obstacles and borders are.
        const FieldPlanner& planner = sceneryPlannerFor(height);
        // predict(plane) leaves the airplane itself out; otherwise it would be at distance 0 from
        // itself and rank as in trouble at once.
        for (Airplane* plane : waiting) ranked.emplace_back(timeToTrouble(*plane, planner, predict(plane)), plane);
    }
    // Airplanes without trouble all tie at 12 and keep the order in which the engine listed them.
    // Comparing times alone keeps pointer values, which can differ between runs, out of the order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Airplane*> out;
    out.reserve(ranked.size());
    for (const auto& entry : ranked) out.push_back(entry.second);
    return out;
}

std::optional<TrafficPlanner::Way> TrafficPlanner::wayFor(Airplane& plane, double now) {
    PathMover* mover = plane.airplane.get();
    if (!mover) return std::nullopt;
    const engine::GameObject& root = mover->gameObject();
    const Vec3 here = root.transform().position();
    const std::vector<Trajectory> others = predict(&plane);
    const FieldPlanner& planner = plannerFor(here.y);
    const std::optional<Plan> plan = planner.plan(here, others);
    // No wait is set here, so the next byUrgency() can offer this airplane again.
    if (!plan) return std::nullopt;
    const float trouble = timeToTrouble(plane, planner, others);
    // A way that meets another airplane is worth waiting on while this one is in no hurry: the others
    // move on and a clear way may open.
    if (!plan->clear && trouble > 1.5f) {
        // With an unclear way, trouble at 3.0 s waits, while trouble at 1.2 s goes on and draws it
        // anyway. If now is 10 and the wait comes out as 0.3, needsPath() refuses the airplane
        // until 10.3.
        std::uniform_real_distribution<double> wait(0.2, 0.4);
        retryAt_[root.objectId().key()] = now + wait(random_);
        return std::nullopt;
    }
    if (trace) {
        std::string line = "t=" + std::to_string(now) + " draw #" + std::to_string(root.objectId().index) +
                           (plan->clear ? " clear" : " NOT clear") +
                           " closest=" + std::to_string(plan->closestApproach) + " trouble=" + std::to_string(trouble) +
                           " way:";
        for (const Vec3& p : plan->drawn)
            line += " (" + std::to_string(p.x).substr(0, 5) + "," + std::to_string(p.z).substr(0, 5) + ")";
        trace(line);
    }
    Way way;
    way.points = plan->drawn;
    way.height = here.y;
    // The flight after the drawn way: from where the approach meets the zone to the landing point.
    const std::vector<Vec3>& flight = plan->flight.points;
    way.record.tail.points.assign(
        flight.end() - std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(flight.size())), flight.end());
    way.record.tail.speed = plan->flight.speed;
    // A flight of 24 units at speed 3, planned at 10, is expected to end at 18; needsPath() allows
    // two seconds of slack and asks for a new way after 20.
    way.record.expectedAcceptance = now + plan->flight.length() / plan->flight.speed;
    way.record.lastDrawn = now;
    return way;
}

// A second drawing for the same airplane replaces the first record, so its tail and deadline
// always belong to the latest way.
void TrafficPlanner::drawn(const engine::GameObject& root, const Record& record) {
    records_[root.objectId().key()] = record;
}

}  // namespace sim
