#pragma once
// World-space collision shapes, their exact overlap tests, bounds and ray casts.
//
// Touching counts as overlapping: two shapes whose surfaces meet at exactly zero distance overlap.
// A trigger that an airplane merely grazes must still fire, and an inclusive test keeps enter/exit
// symmetric (a shape sliding along a border does not flicker in and out). Box-box tests pad the
// axis projections by a tiny epsilon so nearly parallel edges never produce a false separation;
// the price is that boxes a hair apart (about 1e-6 of their size) may read as touching.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include "engine/math/Math.h"

namespace engine::physics {

struct Sphere {
    Vec3 center;
    float radius = 0.5f;
};

// An oriented box: `rotation` turns the box's local axes into world axes and must be unit length.
struct Box {
    Vec3 center;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
    Quat rotation;
};

using Shape = std::variant<Sphere, Box>;

// An axis-aligned bounding box; `min` <= `max` on each axis for any box built from a shape.
struct Aabb {
    Vec3 min;
    Vec3 max;
    [[nodiscard]] constexpr bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
               o.min.z <= max.z;
    }
};

// A box with its world axes worked out once, for code that tests the same box many times.
struct OrientedBox {
    Vec3 center;
    Vec3 halfExtents;
    Vec3 axis[3];  // unit world directions of the box's local x, y and z
    static OrientedBox from(const Box& box);
    // `p` in the box's own frame (box centre at the origin, axes along x, y, z).
    [[nodiscard]] Vec3 toLocal(const Vec3& p) const { return localDirection(p - center); }
    [[nodiscard]] Vec3 localDirection(const Vec3& d) const {
        return {dot(d, axis[0]), dot(d, axis[1]), dot(d, axis[2])};
    }
};

// --- Building world shapes from a collider and its object's transform -------------------------------
// A collider is described in its object's local space: a centre plus a radius or a full size.
// Negative scale mirrors the object; shapes are symmetric, so only the magnitude matters.

// Under non-uniform scale the sphere stays round and takes the largest absolute scale component.
[[nodiscard]] Sphere worldSphere(const Vec3& localCenter, float localRadius, const Vec3& position, const Quat& rotation,
                                 const Vec3& lossyScale);
[[nodiscard]] Sphere worldSphere(const Vec3& localCenter, float localRadius, const Mat4& localToWorld);
[[nodiscard]] Box worldBox(const Vec3& localCenter, const Vec3& localSize, const Vec3& position, const Quat& rotation,
                           const Vec3& lossyScale);
// A sheared matrix (a rotated child of a non-uniformly scaled parent) has no exact box; the box takes
// the matrix's column lengths as scale and the orthonormalised columns as rotation.
[[nodiscard]] Box worldBox(const Vec3& localCenter, const Vec3& localSize, const Mat4& localToWorld);

// --- Overlap tests ------------------------------------------------------------------------------
// The two a crowd of airplanes asks for most, here so that a step's narrow phase can inline them.
[[nodiscard]] inline bool overlaps(const Sphere& a, const Sphere& b) {
    float r = a.radius + b.radius;
    return (a.center - b.center).sqrMagnitude() <= r * r;
}
[[nodiscard]] inline bool overlaps(const Sphere& s, const OrientedBox& b) {
    Vec3 p = b.toLocal(s.center);
    Vec3 closest{std::clamp(p.x, -b.halfExtents.x, b.halfExtents.x), std::clamp(p.y, -b.halfExtents.y, b.halfExtents.y),
                 std::clamp(p.z, -b.halfExtents.z, b.halfExtents.z)};
    return (p - closest).sqrMagnitude() <= s.radius * s.radius;
}
[[nodiscard]] bool overlaps(const OrientedBox& a, const OrientedBox& b);
[[nodiscard]] bool overlaps(const Sphere& s, const Box& b);
[[nodiscard]] inline bool overlaps(const Box& b, const Sphere& s) {
    return overlaps(s, b);
}
[[nodiscard]] bool overlaps(const Box& a, const Box& b);
[[nodiscard]] bool overlaps(const Shape& a, const Shape& b);

[[nodiscard]] Aabb bounds(const Sphere& s);
[[nodiscard]] Aabb bounds(const OrientedBox& b);
[[nodiscard]] Aabb bounds(const Box& b);
[[nodiscard]] Aabb bounds(const Shape& s);

// --- Ray casts ----------------------------------------------------------------------------------
// The distance along the ray (direction normalised inside) at which it enters the shape, 0 when the
// ray starts inside or on the surface, nothing when it misses or the entry lies beyond maxDistance.
// A zero direction never hits.
inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

[[nodiscard]] std::optional<float> raycast(const Vec3& origin, const Vec3& direction, const Sphere& s,
                                           float maxDistance = kUnlimited);
[[nodiscard]] std::optional<float> raycast(const Vec3& origin, const Vec3& direction, const Box& b,
                                           float maxDistance = kUnlimited);
// The same for a box whose axes are worked out already: the Box overload gives what this one gives for
// OrientedBox::from(b).
[[nodiscard]] std::optional<float> raycast(const Vec3& origin, const Vec3& direction, const OrientedBox& b,
                                           float maxDistance = kUnlimited);
[[nodiscard]] std::optional<float> raycast(const Vec3& origin, const Vec3& direction, const Shape& s,
                                           float maxDistance = kUnlimited);

}  // namespace engine::physics
