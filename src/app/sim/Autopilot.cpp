/*
 * Spreads each stroke over several frames: beforeFrame either carries on the one in progress or
 * starts another for the first airplane in urgency order that can be pressed and has a way.
 */
#include "app/sim/Autopilot.h"

#include "engine/core/Engine.h"
#include "game/flight/Airplane.h"
#include "game/flight/PathMover.h"

using engine::Vec3;

namespace sim {

Autopilot::Autopilot(engine::Engine& engine, Pointer& pointer, std::uint32_t seed)
    : pointer_(pointer), traffic_(engine, seed) {}

void Autopilot::reset() {
    // A stroke cut off here is neither passed to traffic_.drawn nor counted, and pathsDrawn_ keeps
    // its total.
    if (pointer_.held()) pointer_.up(pointer_.position());
    traffic_.reset();
    steps_.clear();
    nextStep_ = 0;
    drawingFor_ = nullptr;
    pending_.reset();
}

bool Autopilot::startDrawing(Airplane& plane, double now) {
    PathMover* mover = plane.airplane.get();
    if (!mover) return false;
    engine::GameObject& root = mover->gameObject();
    const std::optional<engine::Vec2> press = pointer_.pressPointOn(root);
    if (!press) return false;
    const std::optional<TrafficPlanner::Way> way = traffic_.wayFor(plane, now);
    if (!way) return false;
    // No stroke state is set before this point, so after a false return the next airplane can be
    // tried.
    steps_ = fingerSteps(way->points, kFingerStep);
    // The press stands for step 0: with five steps, the next four frames move and the fifth
    // releases.
    nextStep_ = 1;
    drawingFor_ = &root;
    drawingHeight_ = way->height;
    pending_ = way->record;
    pointer_.down(*press);
    return true;
}

void Autopilot::continueDrawing() {
    if (nextStep_ < steps_.size()) {
        const Vec3& p = steps_[nextStep_++];
        // A spot without a screen point still uses up its step and its frame.
        if (const std::optional<engine::Vec2> s = pointer_.screenOverSpot(p.x, p.z, drawingHeight_)) pointer_.move(*s);
        return;
    }
    pointer_.up(pointer_.position());
    if (engine::GameObject* root = drawingFor_.get(); root && pending_) {
        traffic_.drawn(*root, *pending_);
        ++pathsDrawn_;
    }
    steps_.clear();
    nextStep_ = 0;
    drawingFor_ = nullptr;
    pending_.reset();
}

void Autopilot::beforeFrame(double now) {
    if (!steps_.empty() || pointer_.held()) {
        continueDrawing();
        return;
    }
    traffic_.forgetTheGone();
    for (Airplane* plane : traffic_.byUrgency(now))
        if (startDrawing(*plane, now)) return;
}

}  // namespace sim
