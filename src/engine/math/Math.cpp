/*
 * Builds and combines rotations, held as quaternions, and 4x4 matrices for placing objects and for
 * cameras. Angles go in and out in degrees, and the camera looks along +z. Matrices multiply
 * column vectors, and trs and view store them column by column, with the translation in m[12] to
 * m[14]. A camera's matrix is the projection times the view, and project then does the divide by
 * w. Most quaternion code here relies on unit length, so the functions that build or blend
 * rotations normalize their result.
 */
#include "engine/math/Math.h"

namespace engine {

namespace {
// The quaternion of a rotation given by its unit, mutually perpendicular axes. In each branch s is
// four times the size of the component set to 0.25 * s, and the branch is chosen so that this
// component is well away from zero, as the others are divided by s. A half turn about y has the
// diagonal -1, 1, -1: the trace is -1, the third branch gives s = 4, and the result is y = 1 with
// the rest 0.
Quat fromBasis(const Vec3& r, const Vec3& u, const Vec3& f) {
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return q.normalized();
}

// Brings an angle into 0 up to 359.9995. fmod keeps the sign, so -90 needs the added turn to
// become 270. Rounding noise such as -0.0001 would come out as 359.9999; the last step makes it 0.
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 359.9995f) r = 0.0f;
    return r;
}
}  // namespace

// The rotation that turns +z to `forward`, with +y as near to `up` as that allows. `up` need be
// neither unit length nor perpendicular to `forward`, because u is rebuilt from f and r.
Quat Quat::lookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vec3 r = cross(up, f);
    if (r.sqrMagnitude() < 1e-12f) {
        // Looking straight along `up`: pick any right vector perpendicular to forward.
        r = cross(Vec3::forward(), f);
        // Still no usable right vector: `forward` lies on the z axis itself, so the x axis is
        // perpendicular to it. A zero `up` can lead here as well.
        if (r.sqrMagnitude() < 1e-12f) r = Vec3::right();
    }
    r = r.normalized();
    Vec3 u = cross(f, r);
    return fromBasis(r, u, f);
}

// Angles in degrees, each wrapped to 0..360, for a rotation applied about z first, then x, then y.
// A pitch of -30 has w = 0.966 and x = -0.259, so sinX is -0.5, asin gives -30 and the caller gets
// 330.
Vec3 Quat::eulerAngles() const {
    // Inverse of Ry * Rx * Rz.
    Quat q = normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    // The limit is reached about 0.26 degrees from straight up or down, and the pitch then snaps
    // to 90 or -90. There yaw and roll turn about the same axis, so only their combination can be
    // recovered.
    if (std::fabs(sinX) > 0.99999f) {
        // Gimbal lock: put all yaw in y, none in z.
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRad2Deg;
        ez = 0;
    } else {
        ex = std::asin(sinX) * kRad2Deg;
        ey = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRad2Deg;
        ez = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRad2Deg;
    }
    return {wrap360(ex), wrap360(ey), wrap360(ez)};
}

// q and -q are the same rotation, hence the absolute value. For unit quaternions this is a
// tolerance: rotations less than about 0.16 degrees apart compare equal, so many tiny steps can
// each look like no change.
bool Quat::operator==(const Quat& o) const {
    return std::fabs(dot(*this, o)) > 0.999999f;
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    float d = dot(a, b);
    // Of the two quaternions for b's rotation, the one nearer to a is used, so that the blend
    // takes the short way round. At t = 1 the result may therefore be -b.
    Quat c = d < 0 ? Quat{-b.x, -b.y, -b.z, -b.w} : b;
    return Quat{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t, a.w + (c.w - a.w) * t}
        .normalized();
}

// Blends at constant angular speed, unlike nlerp, whose speed varies along the way.
Quat slerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    float d = dot(a, b);
    Quat c = b;
    if (d < 0) {
        d = -d;
        c = {-b.x, -b.y, -b.z, -b.w};
    }
    // For nearly equal rotations, under about 3.6 degrees apart, sin(theta) gets too small to
    // divide by, and nlerp gives practically the same result.
    if (d > 0.9995f) return nlerp(a, c, t);
    float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    // theta is half the angle between the rotations. For rotations 120 degrees apart it is 60, and
    // at t = 0.5 both weights are sin 30 / sin 60 = 0.577.
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + c.x * wb, a.y * wa + c.y * wb, a.z * wa + c.z * wb, a.w * wa + c.w * wb}.normalized();
}

float angle(const Quat& a, const Quat& b) {
    // Rounding can push the dot product past 1, where acos gives NaN. The absolute value keeps the
    // result within 0..180 degrees.
    float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

// Scales first, then rotates, then translates: with no rotation, scale 2 and t.x = 5, the point x
// = 1 lands on 7. The first three columns are the scaled axes after rotation.
Mat4 Mat4::trs(const Vec3& t, const Quat& r, const Vec3& s) {
    Mat4 out;
    Vec3 cx = r * Vec3{s.x, 0, 0};
    Vec3 cy = r * Vec3{0, s.y, 0};
    Vec3 cz = r * Vec3{0, 0, s.z};
    out.m[0] = cx.x;
    out.m[1] = cx.y;
    out.m[2] = cx.z;
    out.m[3] = 0;
    out.m[4] = cy.x;
    out.m[5] = cy.y;
    out.m[6] = cy.z;
    out.m[7] = 0;
    out.m[8] = cz.x;
    out.m[9] = cz.y;
    out.m[10] = cz.z;
    out.m[11] = 0;
    out.m[12] = t.x;
    out.m[13] = t.y;
    out.m[14] = t.z;
    out.m[15] = 1;
    return out;
}

Mat4 Mat4::perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    // Camera space looks along +z; clip w = z. Depth maps near..far to -1..1.
    Mat4 out;
    float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    for (float& v : out.m) v = 0;
    out.at(0, 0) = f / aspect;
    out.at(1, 1) = f;
    // With near 1 and far 3 these two entries are 2 and -3: z = 1 gives (2 - 3) / 1 = -1 and z = 3
    // gives (6 - 3) / 3 = 1. Near must differ from far, and near = 0 would lose all depth.
    out.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
    out.at(2, 3) = -2.0f * farZ * nearZ / (farZ - nearZ);
    out.at(3, 2) = 1.0f;
    return out;
}

Mat4 Mat4::orthographic(float halfHeight, float aspect, float nearZ, float farZ) {
    // Only the entries below are set; the others stay as a default Mat4 has them, so this depends
    // on that default. A half height of 5 with aspect 2 shows x from -10 to 10.
    Mat4 out;
    out.at(0, 0) = 1.0f / (halfHeight * aspect);
    out.at(1, 1) = 1.0f / halfHeight;
    out.at(2, 2) = 2.0f / (farZ - nearZ);
    out.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return out;
}

// The inverse of the camera's own placement, without a general inversion: inv * (p - eye) is split
// into inv * p and inv * (-eye). The conjugate is the inverse only when `rot` has unit length. An
// unrotated eye at z = -10 sees the origin at z = 10.
Mat4 Mat4::view(const Vec3& eye, const Quat& rot) {
    Quat inv = rot.conjugate();
    Mat4 r = trs(Vec3{}, inv, Vec3::one());
    Vec3 t = inv * (-eye);
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// The product applies `o` first and this matrix second.
Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(r, k) * o.at(k, c);
            out.at(r, c) = s;
        }
    return out;
}

Vec4 Mat4::operator*(const Vec4& v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

// w = 1 lets the translation act. The resulting w is dropped, so a perspective matrix needs
// project instead.
Vec3 Mat4::transformPoint(const Vec3& p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    return {r.x, r.y, r.z};
}

// w = 0 leaves the translation out; rotation and scale still apply, so the length may change.
Vec3 Mat4::transformVector(const Vec3& v) const {
    Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
}

Vec3 Mat4::project(const Vec3& p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    // Keeps a point in the camera's plane from dividing by zero; its coordinates become huge
    // instead. Under a perspective matrix, points behind the camera have a negative w and come out
    // mirrored, so callers must tell them apart themselves.
    float w = std::fabs(r.w) > 1e-12f ? r.w : 1e-12f;
    return {r.x / w, r.y / w, r.z / w};
}

Mat4 Mat4::inverse() const {
    // Cofactor expansion; fine for the handful of inversions per frame that cameras need.
    const float* a = m;
    // Holds the cofactors already transposed; dividing them by the determinant gives the inverse.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 out;
    // A singular matrix gives a default Mat4, with no sign to the caller. The limit is absolute,
    // so very small scales count as singular too: a uniform 1e-7 has the determinant 1e-21.
    if (std::fabs(det) < 1e-20f) return out;
    float id = 1.0f / det;
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * id;
    return out;
}

}  // namespace engine
