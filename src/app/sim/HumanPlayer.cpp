/*
 * Plays through the pointer, one frame at a time. The time since the last call becomes a budget of
 * pixels, spent either on bringing the finger to a waiting airplane or, while the pointer is held,
 * on following the way being drawn. The way is planned and the pointer pressed in the frame the
 * finger arrives; drawing goes on from the next frame, and the release comes in the call after the
 * last point is reached.
 */
#include "app/sim/HumanPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "game/flight/Airplane.h"
#include "game/flight/PathMover.h"

using engine::Vec2;
using engine::Vec3;

namespace sim {
namespace {

// A frame of the simulator; a call after a longer pause moves the finger no further than one frame would.
constexpr double kFrame = 1.0 / 60.0;
// The spacing of the points the hand passes through while drawing.
constexpr float kHandStep = 0.5f;

float length(Vec2 v) {
    return std::hypot(v.x, v.y);
}

float flatDistance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

HumanPlayer::HumanPlayer(engine::Engine& engine, Pointer& pointer, std::uint32_t seed)
    : engine_(engine),
      pointer_(pointer),
      traffic_(engine, seed),
      hand_(seed * 2654435761u + 0x68u),
      finger_(pointer.position()),
      pointerLeftAt_(pointer.position()) {}

float HumanPlayer::fingerSpeed() const {
    return kFingerSpeed * engine_.screenWidth() / kReferenceWidth;
}

// Lifts the finger without recording the unfinished way, so it does not count in pathsDrawn_. The
// pointer's position is read after the release, so that the next frame does not take the pointer
// for moved elsewhere. hand_ is not seeded again.
void HumanPlayer::reset() {
    if (pointer_.held()) pointer_.up(pointer_.position());
    traffic_.reset();
    seenAt_.clear();
    target_ = nullptr;
    drawingFor_ = nullptr;
    way_.clear();
    nextPoint_ = 0;
    pending_.reset();
    lastFrame_.reset();
    pointerLeftAt_ = pointer_.position();
}

void HumanPlayer::beforeFrame(double now) {
    // The first call after a reset has no earlier time and gets a whole frame, about 13.3 pixels
    // on a 540 pixel screen. A clock that went back gives 0, so the budget is not negative.
    const double dt = lastFrame_ ? std::clamp(now - *lastFrame_, 0.0, kFrame) : kFrame;
    lastFrame_ = now;
    // The pointer was taken elsewhere (a window's button was tapped): the finger is where it tapped.
    if (!(pointer_.position() == pointerLeftAt_)) finger_ = pointer_.position();
    const float budget = fingerSpeed() * static_cast<float>(dt);

    noticeAirplanes(now);
    if (pointer_.held())
        continueDrawing(budget);
    else
        goForAnAirplane(now, budget);
    pointerLeftAt_ = pointer_.position();
}

void HumanPlayer::noticeAirplanes(double now) {
    for (auto it = seenAt_.begin(); it != seenAt_.end();) {
        const engine::ObjectId id{static_cast<std::uint32_t>(it->first & 0xffffffffu),
                                  static_cast<std::uint32_t>(it->first >> 32)};
        it = engine::Object::isAlive(id) ? std::next(it) : seenAt_.erase(it);
    }
    for (const Airplane* plane : engine_.findObjectsOfType<Airplane>()) {
        if (!plane->airplane) continue;
        const engine::GameObject& root = plane->airplane->gameObject();
        const std::uint64_t key = root.objectId().key();
        // The first sighting stands while the airplane lives; leaving the screen and coming back
        // does not start the reaction time anew.
        if (seenAt_.count(key)) continue;
        const std::optional<Vec2> at = pointer_.screenOf(root.transform().position());
        if (at && at->x >= 0.0f && at->y >= 0.0f && at->x <= engine_.screenWidth() && at->y <= engine_.screenHeight())
            seenAt_[key] = now;
    }
}

bool HumanPlayer::moveFinger(Vec2 to, float& budget) {
    const Vec2 d = to - finger_;
    const float distance = length(d);
    // Takes a distance of 0 too, even with no budget left, so the division below has a divisor
    // above 0.
    if (distance <= budget) {
        finger_ = to;
        budget -= distance;
        return true;
    }
    finger_ = finger_ + d * (budget / distance);
    budget = 0.0f;
    return false;
}

void HumanPlayer::goForAnAirplane(double now, float budget) {
    traffic_.forgetTheGone();
    const std::vector<Airplane*> waiting = traffic_.byUrgency(now);
    Airplane* plane = nullptr;
    // The airplane the finger is on its way to, while it still wants a way.
    for (Airplane* candidate : waiting)
        if (candidate->airplane && &candidate->airplane->gameObject() == target_.get()) plane = candidate;
    // A target is given up once it has left the waiting list, so a more urgent airplane does not
    // turn the finger back halfway. The next one is the first by urgency that was noticed at least
    // 0.6 s ago and can be pressed now.
    if (!plane) {
        target_ = nullptr;
        for (Airplane* candidate : waiting) {
            const engine::GameObject& root = candidate->airplane->gameObject();
            const auto seen = seenAt_.find(root.objectId().key());
            if (seen == seenAt_.end() || now - seen->second < kReactionSeconds) continue;
            if (!pointer_.pressPointOn(root)) continue;
            plane = candidate;
            target_ = &candidate->airplane->gameObject();
            break;
        }
    }
    if (!plane) return;
    engine::GameObject& root = plane->airplane->gameObject();
    const std::optional<Vec2> aim = pointer_.screenOf(root.transform().position());
    if (!aim || !moveFinger(*aim, budget)) return;

    // The finger is on the airplane.
    const std::optional<Vec2> press = pointer_.pressPointOn(root);
    std::optional<TrafficPlanner::Way> way = press ? traffic_.wayFor(*plane, now) : std::nullopt;
    // Cleared whether or not a way was found: after a failure the next frame chooses again.
    target_ = nullptr;
    if (!way) return;
    way_ = wobbled(way->points);
    nextPoint_ = 1;
    drawingFor_ = &root;
    drawingHeight_ = way->height;
    pending_ = way->record;
    finger_ = *press;
    pointer_.down(*press);
}

void HumanPlayer::continueDrawing(float budget) {
    if (nextPoint_ >= way_.size()) {
        finishDrawing();
        return;
    }
    bool moved = false;
    // One frame can pass several points while the budget lasts, yet the pointer gets a single
    // move, to where the finger ended up. A point with no place on the screen is skipped at no
    // cost.
    while (nextPoint_ < way_.size() && budget > 0.0f) {
        const Vec3& p = way_[nextPoint_];
        const std::optional<Vec2> s = pointer_.screenOverSpot(p.x, p.z, drawingHeight_);
        if (!s) {
            ++nextPoint_;
            continue;
        }
        moved = true;
        if (!moveFinger(*s, budget)) break;
        ++nextPoint_;
    }
    if (moved) pointer_.move(finger_);
}

void HumanPlayer::finishDrawing() {
    pointer_.up(finger_);
    // A way counts as drawn only if its airplane still exists at the release.
    if (engine::GameObject* root = drawingFor_.get(); root && pending_) {
        traffic_.drawn(*root, *pending_);
        ++pathsDrawn_;
    }
    drawingFor_ = nullptr;
    way_.clear();
    nextPoint_ = 0;
    pending_.reset();
}

std::vector<Vec3> HumanPlayer::wobbled(const std::vector<Vec3>& way) {
    std::vector<Vec3> out;
    if (way.empty()) return out;
    // The wander: a value to either side at every kWobbleStretch of way, eased from one to the next; none
    // where the way starts, on the airplane the finger pressed.
    std::uniform_real_distribution<float> side(-kWobble, kWobble);
    std::vector<float> marks{0.0f};
    auto wander = [&](float s) {
        // For s = 4.5, k is 1, so marks 0 to 2 must exist; t and ease are 0.5, halfway between
        // marks 1 and 2. The cosine is level at both ends, so the wander has no kink at a mark,
        // and lying between two marks it stays within kWobble.
        const auto k = static_cast<std::size_t>(s / kWobbleStretch);
        while (marks.size() < k + 2) marks.push_back(side(hand_));
        const float t = s / kWobbleStretch - static_cast<float>(k);
        const float ease = (1.0f - std::cos(std::numbers::pi_v<float> * t)) * 0.5f;
        return marks[k] + (marks[k + 1] - marks[k]) * ease;
    };
    out.push_back(way.front());
    float along = 0.0f;
    for (std::size_t i = 1; i < way.size(); ++i) {
        const Vec3 a = way[i - 1];
        const Vec3 b = way[i];
        const float segment = flatDistance(a, b);
        if (segment <= 0.0f) continue;
        const Vec3 normal{-(b.z - a.z) / segment, 0.0f, (b.x - a.x) / segment};
        // A segment of 1.2 gives 3 steps of 0.4. The last step has t = 1, so a corner keeps its
        // point, moved sideways like the others.
        const int steps = std::max(1, static_cast<int>(std::ceil(segment / kHandStep)));
        for (int k = 1; k <= steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            out.push_back(engine::lerp(a, b, t) + normal * wander(along + segment * t));
        }
        along += segment;
    }
    return out;
}

}  // namespace sim
