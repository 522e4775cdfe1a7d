/*
 * Estimates each airplane's velocity from its positions in two successive frames, then flags both
 * airplanes of a pair whose closest approach within the horizon is less than the sum of their
 * radii. update() rebuilds the tracks before it tests the pairs on them, and the queries read that
 * result until the next call.
 */
#include "frontend/CollisionWarning.h"

#include <algorithm>

namespace frontend {

using engine::Vec3;

bool CollisionWarning::willTouch(Vec3 p1, Vec3 v1, Vec3 p2, Vec3 v2, float reach, float horizon) {
    // Heights differ only by authoring noise; airplanes meet on the field's plane.
    Vec3 p = p2 - p1;
    Vec3 v = v2 - v1;
    p.y = 0;
    v.y = 0;
    float vv = v.sqrMagnitude();
    // Time at which the gap p + v * t is shortest: with p = (3, 0, 0), v = (-1, 0, 0) and a
    // horizon of 2, t = 3 is cut to 2 and the gap is 1. At nearly equal velocities the division
    // would blow up, so the present gap decides.
    float t = vv > 1e-12f ? std::clamp(-engine::dot(p, v) / vv, 0.0f, horizon) : 0.0f;
    Vec3 closest = p + v * t;
    return closest.sqrMagnitude() < reach * reach;
}

void CollisionWarning::update(const std::vector<Plane>& planes, float deltaSeconds) {
    std::unordered_map<std::uint64_t, Track> next;
    next.reserve(planes.size());
    for (const Plane& plane : planes) {
        Track track{plane.position, {}};
        if (auto it = tracks_.find(key(plane.id)); it != tracks_.end()) {
            track.velocity =
                deltaSeconds > 0 ? (plane.position - it->second.position) / deltaSeconds : it->second.velocity;
        }
        next.emplace(key(plane.id), track);
    }
    // Tracks of airplanes missing from this frame are dropped, so one that comes back starts again
    // at zero velocity.
    tracks_ = std::move(next);

    warned_.clear();
    for (std::size_t i = 0; i < planes.size(); ++i) {
        for (std::size_t j = i + 1; j < planes.size(); ++j) {
            const Track& a = tracks_[key(planes[i].id)];
            const Track& b = tracks_[key(planes[j].id)];
            if (willTouch(a.position, a.velocity, b.position, b.velocity, planes[i].radius + planes[j].radius)) {
                warned_.insert(key(planes[i].id));
                warned_.insert(key(planes[j].id));
            }
        }
    }
}

Vec3 CollisionWarning::velocityOf(engine::ObjectId id) const {
    auto it = tracks_.find(key(id));
    return it == tracks_.end() ? Vec3{} : it->second.velocity;
}

}  // namespace frontend
