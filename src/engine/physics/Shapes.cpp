/*
 * Builds world-space spheres and boxes from collider data and answers overlap, bounds and ray
 * queries about them. Box queries go through OrientedBox::from, which turns the quaternion into
 * three world axes; the separating axis test and the slab test then work in a box's own frame. The
 * Shape overloads use std::visit to reach the overload for the concrete types. No function keeps
 * state between calls, so they need no particular order.
 */
#include "engine/physics/Shapes.h"

#include <cmath>

namespace engine::physics {
namespace {

// Compared with squared lengths in rotationOf, where it means a length of about 1e-6, but with
// plain lengths and components in unitOrZero and the slab test.
constexpr float kTiny = 1e-12f;

// Pads the box-box projections: with parallel edges the cross-product axes are near zero and
// rounding alone could otherwise open a gap that is not there.
constexpr float kParallelPad = 1e-6f;

Vec3 absVec(const Vec3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

float maxAbsComponent(const Vec3& v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// The rotation whose columns are the given orthonormal right-handed axes.
Quat quatFromBasis(const Vec3& x, const Vec3& y, const Vec3& z) {
    // mRC is row R, column C. Each branch makes s four times one quaternion component and divides
    // by it, so the branch is chosen to keep that component well away from zero.
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        // A half turn about x has diagonal 1, -1, -1 and trace -1, so it lands here: s = sqrt(4) *
        // 2 = 4 and x = 0.25 * 4 = 1.
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// Any unit vector perpendicular to `v` (which must not be zero).
Vec3 anyPerpendicular(const Vec3& v) {
    // Crossing with a nearly parallel axis would give almost zero. Once x holds 0.9 of the length,
    // y can hold at most about 0.44 of it, so up is a good partner.
    Vec3 other = std::fabs(v.x) < 0.9f * v.magnitude() ? Vec3::right() : Vec3::up();
    return cross(v, other).normalized();
}

// Rotation of a matrix's upper 3x3, tolerant of zero-scale axes (a collider flattened to a plane
// is still a valid, thin box) and of mirroring (the box is symmetric, so we flip one axis back).
Quat rotationOf(const Mat4& m) {
    Vec3 c[3] = {{m.at(0, 0), m.at(1, 0), m.at(2, 0)},
                 {m.at(0, 1), m.at(1, 1), m.at(2, 1)},
                 {m.at(0, 2), m.at(1, 2), m.at(2, 2)}};
    // One flattened axis is rebuilt from the other two in cyclic order, which keeps the set
    // right-handed. With zero scale on two axes this product is zero as well, and the fallbacks
    // below take over.
    for (int i = 0; i < 3; ++i) {
        if (c[i].sqrMagnitude() > kTiny) continue;
        const Vec3& a = c[(i + 1) % 3];
        const Vec3& b = c[(i + 2) % 3];
        c[i] = cross(a, b);
    }
    // The orthonormalising below starts from column 0, so it must not be zero. With no column left
    // there is no orientation to recover.
    if (c[0].sqrMagnitude() <= kTiny) {
        if (c[1].sqrMagnitude() > kTiny) {
            c[0] = anyPerpendicular(c[1]);
        } else if (c[2].sqrMagnitude() > kTiny) {
            c[0] = anyPerpendicular(c[2]);
        } else {
            return Quat::identity();
        }
    }
    Vec3 x = c[0].normalized();
    // Taking out the part of c[1] that lies along x removes shear between the two; if nothing
    // remains, any perpendicular will do.
    Vec3 y = c[1] - x * dot(c[1], x);
    if (y.sqrMagnitude() <= kTiny) y = anyPerpendicular(x);
    y = y.normalized();
    // z comes from x and y rather than c[2], so a mirrored matrix still yields the right-handed
    // basis quatFromBasis needs: with scale (1, 1, -1), c[2] is (0, 0, -1) but z is (0, 0, 1).
    Vec3 z = cross(x, y);
    return quatFromBasis(x, y, z);
}

// A column is where a unit local axis lands, so its length is the scale along that axis, without
// the sign.
Vec3 columnLengths(const Mat4& m) {
    return {Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)}.magnitude(), Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)}.magnitude(),
            Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)}.magnitude()};
}

Vec3 unitOrZero(const Vec3& v) {
    float m = v.magnitude();
    // A NaN length fails this comparison too and gives zero, which the ray casts treat as no
    // direction.
    return m > kTiny ? v / m : Vec3{};
}

}  // namespace

// --- Frames ---------------------------------------------------------------------------------------

OrientedBox OrientedBox::from(const Box& box) {
    return {box.center,
            absVec(box.halfExtents),
            {box.rotation * Vec3::right(), box.rotation * Vec3::up(), box.rotation * Vec3::forward()}};
}

// --- Builders -------------------------------------------------------------------------------------

Sphere worldSphere(const Vec3& localCenter, float localRadius, const Vec3& position, const Quat& rotation,
                   const Vec3& lossyScale) {
    // The centre is scaled, then rotated, then moved. Radius 0.5 under scale (1, -3, 2) becomes
    // 1.5.
    return {position + rotation * scale(lossyScale, localCenter), std::fabs(localRadius) * maxAbsComponent(lossyScale)};
}

Sphere worldSphere(const Vec3& localCenter, float localRadius, const Mat4& localToWorld) {
    return {localToWorld.transformPoint(localCenter),
            std::fabs(localRadius) * maxAbsComponent(columnLengths(localToWorld))};
}

Box worldBox(const Vec3& localCenter, const Vec3& localSize, const Vec3& position, const Quat& rotation,
             const Vec3& lossyScale) {
    // localSize is a full size, hence the half: size 2 under scale -3 gives a half extent of 3.
    return {position + rotation * scale(lossyScale, localCenter), absVec(scale(lossyScale, localSize)) * 0.5f,
            rotation.normalized()};
}

Box worldBox(const Vec3& localCenter, const Vec3& localSize, const Mat4& localToWorld) {
    return {localToWorld.transformPoint(localCenter), scale(columnLengths(localToWorld), absVec(localSize)) * 0.5f,
            rotationOf(localToWorld)};
}

// --- Overlaps -------------------------------------------------------------------------------------

bool overlaps(const OrientedBox& a, const OrientedBox& b) {
    // Separating axis test over the 3 + 3 face normals and the 9 edge-edge cross products,
    // all worked in a's frame. A gap strictly greater than the combined radii separates.
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // r[i][j] is b's axis j measured along a's axis i. The signed values project the
            // centre offset; the padded absolute ones only widen the radii.
            r[i][j] = dot(a.axis[i], b.axis[j]);
            absR[i][j] = std::fabs(r[i][j]) + kParallelPad;
        }
    const Vec3 t = a.toLocal(b.center);
    const Vec3& ea = a.halfExtents;
    const Vec3& eb = b.halfExtents;

    // On a's own normals, b's radius is the sum of its projected extents. For two boxes of half
    // extent 0.5, with b turned 45 degrees about z, rb is about 0.707 on a's x, so they separate
    // there beyond 1.207.
    for (int i = 0; i < 3; ++i) {
        float ra = ea[i];
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        float rb = eb[j];
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Axis a_i x b_j.
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            // The extent along each box's own edge drops out because the axis is perpendicular to
            // it. The axis is not unit length, but distance and radii carry the same factor, so
            // the comparison holds.
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            float dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            if (dist > ra + rb) return false;
        }
    }
    return true;
}

bool overlaps(const Sphere& s, const Box& b) {
    return overlaps(s, OrientedBox::from(b));
}

bool overlaps(const Box& a, const Box& b) {
    return overlaps(OrientedBox::from(a), OrientedBox::from(b));
}

bool overlaps(const Shape& a, const Shape& b) {
    // A new Shape alternative needs an overload for each ordered pair: a missing one would convert
    // back to Shape and call this function again without end.
    return std::visit([](const auto& x, const auto& y) { return overlaps(x, y); }, a, b);
}

// --- Bounds ---------------------------------------------------------------------------------------

Aabb bounds(const Sphere& s) {
    Vec3 r{std::fabs(s.radius), std::fabs(s.radius), std::fabs(s.radius)};
    return {s.center - r, s.center + r};
}

Aabb bounds(const OrientedBox& b) {
    // Each axis adds its absolute components times its half extent. A box of half extents 1 turned
    // 45 degrees about z reaches about 1.414 in x and y.
    Vec3 extent =
        absVec(b.axis[0]) * b.halfExtents.x + absVec(b.axis[1]) * b.halfExtents.y + absVec(b.axis[2]) * b.halfExtents.z;
    return {b.center - extent, b.center + extent};
}

Aabb bounds(const Box& b) {
    return bounds(OrientedBox::from(b));
}

Aabb bounds(const Shape& s) {
    return std::visit([](const auto& x) { return bounds(x); }, s);
}

// --- Ray casts ------------------------------------------------------------------------------------

std::optional<float> raycast(const Vec3& origin, const Vec3& direction, const Sphere& s, float maxDistance) {
    const Vec3 d = unitOrZero(direction);
    if (d.sqrMagnitude() == 0.0f || maxDistance < 0) return std::nullopt;
    const Vec3 m = origin - s.center;
    const float c = m.sqrMagnitude() - s.radius * s.radius;
    if (c <= 0) return 0.0f;
    const float b = dot(m, d);
    if (b > 0) return std::nullopt;  // outside and pointing away
    // With d unit length the hits solve t * t + 2bt + c = 0. From 5 units away, straight at a
    // sphere of radius 1: b = -5, c = 24, disc = 1 and t = 5 - 1 = 4.
    const float disc = b * b - c;
    if (disc < 0) return std::nullopt;
    const float t = std::max(0.0f, -b - std::sqrt(disc));
    if (t > maxDistance) return std::nullopt;
    return t;
}

std::optional<float> raycast(const Vec3& origin, const Vec3& direction, const Box& box, float maxDistance) {
    return raycast(origin, direction, OrientedBox::from(box), maxDistance);
}

std::optional<float> raycast(const Vec3& origin, const Vec3& direction, const OrientedBox& b, float maxDistance) {
    const Vec3 d = unitOrZero(direction);
    if (d.sqrMagnitude() == 0.0f || maxDistance < 0) return std::nullopt;
    const Vec3 o = b.toLocal(origin);
    const Vec3 ld = b.localDirection(d);
    // Starting the interval at 0 makes a ray from inside return 0, and ending it at maxDistance
    // rejects entries that lie too far away.
    float tMin = 0.0f;
    float tMax = maxDistance;
    for (int i = 0; i < 3; ++i) {
        const float e = b.halfExtents[i];
        if (std::fabs(ld[i]) < kTiny) {
            // Parallel to this slab: it either runs inside it all along or never enters.
            if (std::fabs(o[i]) > e) return std::nullopt;
            continue;
        }
        // Distances to the two faces of this slab: with e = 1, o = -5 and ld = 1 they are 4 and 6.
        // A negative direction reaches them in the other order, hence the swap.
        float t1 = (-e - o[i]) / ld[i];
        float t2 = (e - o[i]) / ld[i];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        // The ray is inside the box only while it is inside all three slabs, so an empty
        // intersection is a miss.
        if (tMin > tMax) return std::nullopt;
    }
    return tMin;
}

std::optional<float> raycast(const Vec3& origin, const Vec3& direction, const Shape& s, float maxDistance) {
    return std::visit([&](const auto& x) { return raycast(origin, direction, x, maxDistance); }, s);
}

}  // namespace engine::physics
