#pragma once
// Small value types for the engine: vectors, colours, quaternions and 4x4 matrices.
// Conventions: y is up, an object faces its local +z, angles in the public helpers are degrees,
// rotations compose right to left (q1 * q2 applies q2 first). Matrices are column-major.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vec2&) const = default;
    [[nodiscard]] float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    // The engine's vector equality: equal when the squared distance is below 1e-10.
    [[nodiscard]] bool operator==(const Vec3& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    [[nodiscard]] bool exactlyEquals(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }

    [[nodiscard]] constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    [[nodiscard]] float magnitude() const { return std::sqrt(sqrMagnitude()); }
    [[nodiscard]] Vec3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : Vec3{};
    }

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}
[[nodiscard]] constexpr float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
[[nodiscard]] constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
[[nodiscard]] inline float distance(const Vec3& a, const Vec3& b) {
    return (a - b).magnitude();
}
[[nodiscard]] constexpr Vec3 scale(const Vec3& a, const Vec3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
[[nodiscard]] constexpr float clamp01(float t) {
    return t < 0 ? 0 : (t > 1 ? 1 : t);
}
[[nodiscard]] constexpr float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// Interpolation with t clamped to [0, 1].
[[nodiscard]] constexpr Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}
[[nodiscard]] constexpr Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}

// Moves `current` toward `target` by at most `maxDelta`, landing exactly on the target when closer.
[[nodiscard]] inline Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float sq = d.sqrMagnitude();
    if (sq == 0.0f || (maxDelta >= 0 && sq <= maxDelta * maxDelta)) return target;
    float m = std::sqrt(sq);
    return current + d / m * maxDelta;
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }

    static Quat angleAxis(float degrees, const Vec3& axis) {
        Vec3 n = axis.normalized();
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }

    // Euler angles in degrees, applied z first, then x, then y (roll, pitch, yaw).
    static Quat euler(float xDeg, float yDeg, float zDeg) {
        return angleAxis(yDeg, Vec3::up()) * angleAxis(xDeg, Vec3::right()) * angleAxis(zDeg, Vec3::forward());
    }
    static Quat euler(const Vec3& deg) { return euler(deg.x, deg.y, deg.z); }

    // The rotation whose +z points along `forward` and whose +y is as close to `up` as it can be.
    static Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3::up());

    constexpr Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vec3 operator*(const Vec3& v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }

    [[nodiscard]] constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
    [[nodiscard]] Quat inverse() const {
        float n = x * x + y * y + z * z + w * w;
        return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : identity();
    }
    [[nodiscard]] Quat normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        return n > 1e-12f ? Quat{x / n, y / n, z / n, w / n} : identity();
    }

    // Euler angles in degrees in [0, 360), the inverse of euler().
    [[nodiscard]] Vec3 eulerAngles() const;

    // The engine's comparison: rotations are equal when |dot| > 0.999999.
    [[nodiscard]] bool operator==(const Quat& o) const;
};

[[nodiscard]] constexpr float dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Normalised linear interpolation along the shorter way, t clamped to [0, 1].
[[nodiscard]] Quat nlerp(const Quat& a, const Quat& b, float t);
// Spherical interpolation along the shorter way, t clamped to [0, 1].
[[nodiscard]] Quat slerp(const Quat& a, const Quat& b, float t);
// Angle between two rotations in degrees.
[[nodiscard]] float angle(const Quat& a, const Quat& b);

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

// Column-major 4x4 matrix: m[col * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 trs(const Vec3& t, const Quat& r, const Vec3& s);
    static Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Mat4 orthographic(float halfHeight, float aspect, float nearZ, float farZ);
    // View matrix of a camera at `eye` with rotation `rot` looking along its +z (left-handed, like the world).
    static Mat4 view(const Vec3& eye, const Quat& rot);

    float& at(int row, int col) { return m[col * 4 + row]; }
    [[nodiscard]] float at(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const;
    [[nodiscard]] Vec4 operator*(const Vec4& v) const;
    [[nodiscard]] Vec3 transformPoint(const Vec3& p) const;
    [[nodiscard]] Vec3 transformVector(const Vec3& v) const;
    // Applies the matrix and divides by w.
    [[nodiscard]] Vec3 project(const Vec3& p) const;
    [[nodiscard]] Mat4 inverse() const;
};

}  // namespace engine
