#include "app/sim/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/flight/Airplane.h"
#include "game/flight/PathMover.h"

using engine::Vec3;

namespace sim {
namespace {

constexpr float kStraightReach = 45.0f;  // beyond the field from anywhere in it
constexpr float kLookAhead = 12.0f;      // seconds of trouble worth looking for

bool crashing(const Airplane& plane) {
    const auto* body = plane.getComponent<engine::Rigidbody>();
    return body && !body->isKinematic();
}

Vec3 atHeight(const Vec3& p, float y) {
    return {p.x, y, p.z};
}

}  // namespace

Autopilot::Autopilot(engine::Engine& engine, Pointer& pointer, std::uint32_t seed)
    : engine_(engine), pointer_(pointer), random_(seed) {}

void Autopilot::reset() {
    if (pointer_.held()) pointer_.up(pointer_.position());
    records_.clear();
    retryAt_.clear();
    steps_.clear();
    nextStep_ = 0;
    drawingFor_ = nullptr;
    pending_.reset();
}

Trajectory Autopilot::predictOne(const Airplane& plane) const {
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
        if (!(mover->target == Vec3::zero())) t.points.push_back(atHeight(mover->target, y));
        for (const engine::PathPoint& p : mover->pathPoints) t.points.push_back(atHeight(p.position, y));
        return t;
    }
    const auto record = records_.find(root.objectId().key());
    if (mover->isMoveForward) {
        if (record != records_.end()) {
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
    if (t.points.size() >= 2) direction = t.points.back() - t.points[t.points.size() - 2];
    direction = Vec3{direction.x, 0, direction.z};
    if (direction.sqrMagnitude() > 1e-8f) t.points.push_back(t.points.back() + direction.normalized() * kStraightReach);
    return t;
}

std::vector<Trajectory> Autopilot::predict(const Airplane* except) const {
    std::vector<Trajectory> out;
    for (const Airplane* plane : engine_.findObjectsOfType<Airplane>()) {
        if (plane == except) continue;
        out.push_back(predictOne(*plane));
    }
    return out;
}

bool Autopilot::needsPath(const Airplane& plane, double now) const {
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

float Autopilot::timeToTrouble(const Airplane& plane, const FieldPlanner& planner,
                               const std::vector<Trajectory>& others) const {
    const Trajectory course = predictOne(plane);
    for (float t = 0.0f; t < kLookAhead; t += 0.1f) {
        const std::optional<Vec3> p = course.at(t);
        if (!p) return t;
        if (planner.hitsObstacle(*p, 0.0f)) return t;
        for (const Trajectory& other : others)
            if (const std::optional<Vec3> q = other.at(t); q && std::hypot(p->x - q->x, p->z - q->z) < 1.4f) return t;
    }
    return kLookAhead;
}

const FieldPlanner& Autopilot::plannerFor(float height) {
    FieldModel model = FieldModel::fromScene(engine_);
    std::vector<float> signature = model.signature();
    if (!planner_ || signature != plannerSignature_ || std::abs(height - plannerHeight_) > 1e-3f) {
        planner_.emplace(std::move(model), height);
        plannerSignature_ = std::move(signature);
        plannerHeight_ = height;
    }
    return *planner_;
}

bool Autopilot::startDrawing(Airplane& plane, double now) {
    PathMover* mover = plane.airplane.get();
    if (!mover) return false;
    engine::GameObject& root = mover->gameObject();
    const Vec3 here = root.transform().position();
    const std::optional<engine::Vec2> press = pointer_.screenOf(here);
    // The press must meet this airplane's own collider first, and no button of the interface.
    if (!press || pointer_.worldObjectAt(*press) != &root || pointer_.overUi(*press)) return false;

    const std::vector<Trajectory> others = predict(&plane);
    const FieldPlanner& planner = plannerFor(here.y);
    const std::optional<Plan> plan = planner.plan(here, others);
    if (!plan) return false;
    const float trouble = timeToTrouble(plane, planner, others);
    // A way that meets another airplane is worth waiting on while this one is in no hurry: the others
    // move on and a clear way may open.
    if (!plan->clear && trouble > 1.5f) {
        std::uniform_real_distribution<double> wait(0.2, 0.4);
        retryAt_[root.objectId().key()] = now + wait(random_);
        return false;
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
    steps_ = fingerSteps(plan->drawn, kFingerStep);
    nextStep_ = 1;
    drawingFor_ = &root;
    drawingHeight_ = here.y;
    Record record;
    // The flight after the drawn way: from where the approach meets the zone to the landing point.
    const std::vector<Vec3>& flight = plan->flight.points;
    record.tail.points.assign(flight.end() - std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(flight.size())),
                              flight.end());
    record.tail.speed = plan->flight.speed;
    record.expectedAcceptance = now + plan->flight.length() / plan->flight.speed;
    record.lastDrawn = now;
    pending_ = record;
    pointer_.down(*press);
    return true;
}

void Autopilot::continueDrawing(double now) {
    if (nextStep_ < steps_.size()) {
        const Vec3& p = steps_[nextStep_++];
        if (const std::optional<engine::Vec2> s = pointer_.screenOverSpot(p.x, p.z, drawingHeight_)) pointer_.move(*s);
        return;
    }
    pointer_.up(pointer_.position());
    if (engine::GameObject* root = drawingFor_.get(); root && pending_) {
        records_[root->objectId().key()] = *pending_;
        ++pathsDrawn_;
    }
    (void)now;
    steps_.clear();
    nextStep_ = 0;
    drawingFor_ = nullptr;
    pending_.reset();
}

void Autopilot::beforeFrame(double now) {
    if (!steps_.empty() || pointer_.held()) {
        continueDrawing(now);
        return;
    }
    // Forget the dead.
    for (auto it = records_.begin(); it != records_.end();) {
        const engine::ObjectId id{static_cast<std::uint32_t>(it->first & 0xffffffffu),
                                  static_cast<std::uint32_t>(it->first >> 32)};
        it = engine::Object::isAlive(id) ? std::next(it) : records_.erase(it);
    }

    std::vector<Airplane*> waiting;
    for (Airplane* plane : engine_.findObjectsOfType<Airplane>())
        if (needsPath(*plane, now)) waiting.push_back(plane);
    if (waiting.empty()) return;
    // Most urgent first: the one that reaches a border, an obstacle or another airplane soonest.
    std::vector<std::pair<float, Airplane*>> ranked;
    {
        const Airplane* first = waiting.front();
        const float height = first->airplane ? first->airplane->gameObject().transform().position().y : 0.0f;
        const FieldPlanner& planner = plannerFor(height);
        for (Airplane* plane : waiting) ranked.emplace_back(timeToTrouble(*plane, planner, predict(plane)), plane);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [trouble, plane] : ranked)
        if (startDrawing(*plane, now)) return;
}

}  // namespace sim
