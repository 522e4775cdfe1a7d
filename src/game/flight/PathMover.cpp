/*
 * Flies an object through a queue of points at constant speed and keeps the drawn line and its tip
 * mark in step with it. addPath() feeds the queue and the line; step() takes points from the front
 * as each is reached. Once isCheckFinish is set and the last point is reached, the object flies
 * straight ahead until ResetPath(). A zero target means that none has been chosen yet.
 */
#include "game/flight/PathMover.h"

#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"

KESTREL_REGISTER_COMPONENT(PathMover)

using engine::PathPoint;
using engine::Quat;
using engine::Vec3;

PathPoint PathMover::makePoint(const Vec3& position, float width) {
    PathPoint p;
    p.position = position;
    p.width = width;
    p.color = engine::Color::white();
    p.rounded = kRounded;
    return p;
}

// With isCheckFinish cleared, reaching the point does not start straight flight; the airplane
// holds there until more points come or the flag is set.
void PathMover::fly(const Vec3& to) {
    isCheckFinish = false;
    ResetPath();
    pathPoints.push_back(makePoint(to, kFlyInWidth));
}

void PathMover::idemnaposadky(const Vec3& position) {
    isCheckFinish = false;
    ResetPath();
    // The drawn path stays on the line on purpose: the player sees it while the airplane turns away.
    pathPoints.push_back(makePoint(position, kLandingWidth));
}

// Only the flight state is cleared. The drawn line is left alone, so a caller that wants it gone
// must clear it itself.
void PathMover::ResetPath() {
    isMoveForward = false;
    target = Vec3::zero();
    pathPoints.clear();
}

void PathMover::addPath(const PathPoint& point) {
    isPathCreate = true;
    pathPoints.push_back(point);
    if (engine::PathLine* line = fastLineRenderer.get()) {
        line->points.push_back(point);
        line->rebuild();
    }
}

Quat PathMover::LookRotation(const Vec3& fwd, const Vec3& up) {
    // A zero vector has no heading; step() takes the identity returned here as a sign to leave the
    // facing unchanged.
    if (fwd == Vec3::zero()) return Quat::identity();
    return Quat::lookRotation(fwd, up);
}

// The queue must not be empty: front() and pop_front() have no defined result on an empty one.
// Both calls in step() check first.
void PathMover::setTarget() {
    currentPoint = pathPoints.front();
    pathPoints.pop_front();
    target = currentPoint.position;
}

void PathMover::showQueueOnLine() {
    engine::PathLine* line = fastLineRenderer.get();
    if (!line) return;
    line->points.assign(pathPoints.begin(), pathPoints.end());
    line->rebuild();
}

// Reports that the next point is due but doesn't take it. The line is redrawn before setTarget()
// pops: on reaching A with B and C queued, it shows B and C while the airplane flies to B.
bool PathMover::ShouldSetDestination() {
    if (pathPoints.empty() || distance(transform().position(), target) >= kArrivalTolerance) return false;
    showQueueOnLine();
    return true;
}

// Needs both an empty queue and arrival at the target, so a point added late still gets flown to.
bool PathMover::checkFinishPath() {
    if (distance(transform().position(), target) >= kArrivalTolerance || !pathPoints.empty()) return false;
    if (engine::PathLine* line = fastLineRenderer.get()) line->clearPoints();
    return true;
}

void PathMover::step(float dt) {
    engine::Transform& t = transform();
    if (target == Vec3::zero()) {
        if (pathPoints.empty()) return;
        setTarget();
    }
    // Straight flight goes before the queue: points added now wait until ResetPath() clears the
    // flag.
    if (isMoveForward) {
        t.translate(t.forward() * (kSpeed * dt));
        return;
    }
    if (ShouldSetDestination()) setTarget();
    const Vec3 position = t.position();
    // Taken before the move: a new position leaves the facing as it is, and reading it afterwards would
    // work the whole world transform out again.
    const Quat facing = t.rotation();
    // Drawn points lie at another height than the airplane. Levelling the target keeps the flight
    // level and makes later arrival tests measure ground distance alone.
    target.y = position.y;
    const Vec3 moved = engine::moveTowards(position, target, kSpeed * dt);
    t.setPosition(moved);
    const Quat wanted = LookRotation(target - moved, Vec3::up());
    if (!(wanted == Quat::identity())) t.setRotation(engine::nlerp(facing, wanted, kTurnFactor * dt));
    // Tested after the move, so the step that reaches the last point also ends the path.
    if (isCheckFinish && checkFinishPath()) isMoveForward = true;
}

void PathMover::showPickRing(bool shown) {
    if (engine::GameObject* ring = pickRing.get(); ring && ring->activeSelf() != shown) ring->setActive(shown);
}

void PathMover::tintPath(const engine::Color& color) {
    // The queue is coloured as well as the line, because showQueueOnLine() copies the queue over
    // the line at the next point and would bring the old colour back.
    for (PathPoint& p : pathPoints) p.color = color;
    engine::PathLine* line = fastLineRenderer.get();
    if (!line) return;
    for (PathPoint& p : line->points) p.color = color;
    line->rebuild();
}

void PathMover::placePathTip() {
    engine::GameObject* tip = pathTip.get();
    if (!tip) return;
    const engine::PathLine* line = fastLineRenderer.get();
    const Vec3 here = transform().position();
    const PathPoint* end = line && !line->points.empty() ? &line->points.back() : nullptr;
    // An end under the airplane (the first point of a path, the last one almost reached) needs no mark.
    const bool shown = end && std::hypot(end->position.x - here.x, end->position.z - here.z) > kTipHideDistance;
    if (tip->activeSelf() != shown) tip->setActive(shown);
    if (!shown) return;
    tip->transform().setPosition(end->position);
    // The tip points along the last stretch of the line, or away from the airplane when only one
    // point is left.
    const Vec3 from = line->points.size() >= 2 ? line->points[line->points.size() - 2].position : here;
    Vec3 along = end->position - from;
    along.y = 0.0f;
    // Two points almost on top of each other give no usable direction, so the tip keeps its last
    // rotation.
    if (along.sqrMagnitude() > 1e-6f) {
        // Compared by their bits, so a -0 is not taken for a 0 (Vec3 has no padding).
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        if (!tipTurnKnown_ || std::memcmp(&along, &tipAlong_, sizeof along) != 0) {
            tipTurn_ = Quat::lookRotation(along.normalized(), Vec3::up());
            tipAlong_ = along;
            tipTurnKnown_ = true;
        }
        tip->transform().setRotation(tipTurn_);
    }
    if (auto* sprite = tip->getComponent<engine::SpriteRenderer>()) sprite->color = end->color;
}

void PathMover::update() {
    // Moving comes first, so the tip is placed from this frame's position and an already shortened
    // or cleared line.
    step(engine().time().deltaTime);
    placePathTip();
}

void PathMover::readFields(engine::FieldReader& reader) {
    reader.read("fastLineRenderer", fastLineRenderer);
    reader.read("pickRing", pickRing);
    reader.read("pathTip", pathTip);
}
