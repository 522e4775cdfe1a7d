#include "engine/render/LineMesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Points closer than this in the plane are one point: a direction between them would be noise.
constexpr float kSamePlace = 1e-5f;
// Turns smaller than this (radians) are drawn as straight: no arc, no inner vertex.
constexpr float kStraight = 1e-3f;
// More arc steps than this cannot be seen at any ribbon width the game draws; the cap keeps a bad value
// from allocating millions of vertices.
constexpr int kMaxSteps = 64;

struct Flat {
    float x = 0, z = 0;
};

Flat flatOf(const Vec3& v) {
    return {v.x, v.z};
}
Flat operator+(Flat a, Flat b) {
    return {a.x + b.x, a.z + b.z};
}
Flat operator-(Flat a, Flat b) {
    return {a.x - b.x, a.z - b.z};
}
Flat operator*(Flat a, float s) {
    return {a.x * s, a.z * s};
}
float dot(Flat a, Flat b) {
    return a.x * b.x + a.z * b.z;
}
float cross(Flat a, Flat b) {
    return a.x * b.z - a.z * b.x;
}
float length(Flat a) {
    return std::sqrt(dot(a, a));
}
Flat normalized(Flat a) {
    float l = length(a);
    return l > 0 ? a * (1.0f / l) : Flat{};
}
// The side to the right of a heading, seen from above with y up: cross(up, d).
Flat rightOf(Flat d) {
    return {d.z, -d.x};
}
Flat rotated(Flat v, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.z * s, v.x * s + v.z * c};
}
Vec3 at(const Vec3& base, Flat offset) {
    return {base.x + offset.x, base.y, base.z + offset.z};
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float halfWidth(const PathPoint& p) {
    return std::isfinite(p.width) && p.width > 0 ? p.width * 0.5f : 0.0f;
}

// The two edge vertices where the ribbon enters or leaves a point.
struct Edge {
    std::uint32_t left = 0, right = 0;
};

}  // namespace

void LineMesh::clear() {
    vertices_.clear();
    indices_.clear();
    points_.clear();
}

std::uint32_t LineMesh::addVertex(const Vec3& position, const Color& color) {
    vertices_.push_back({position, color});
    return static_cast<std::uint32_t>(vertices_.size() - 1);
}

void LineMesh::addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 ab = vertices_[b].position - vertices_[a].position;
    const Vec3 ac = vertices_[c].position - vertices_[a].position;
    if (cross(ab, ac).y < 0) std::swap(b, c);
    indices_.insert(indices_.end(), {a, b, c});
}

void LineMesh::rebuild(std::span<const PathPoint> points) {
    clear();
    for (const PathPoint& p : points) {
        if (!finite(p.position)) continue;
        if (!points_.empty() && length(flatOf(p.position) - flatOf(points_.back().position)) < kSamePlace) continue;
        points_.push_back(p);
    }
    const std::size_t n = points_.size();
    if (n < 2) {
        points_.clear();
        return;
    }

    Edge previousExit;
    for (std::size_t i = 0; i < n; ++i) {
        const PathPoint& point = points_[i];
        const Vec3& p = point.position;
        const float h = halfWidth(point);
        const Flat here = flatOf(p);

        Edge entry, exit;
        const Flat in = i > 0 ? normalized(here - flatOf(points_[i - 1].position)) : Flat{};
        const Flat out = i + 1 < n ? normalized(flatOf(points_[i + 1].position) - here) : Flat{};

        const float turn = (i > 0 && i + 1 < n) ? std::atan2(std::fabs(cross(in, out)), dot(in, out)) : 0.0f;
        if (turn < kStraight) {
            // An end, or a point on a straight run: one pair of vertices across the heading.
            const Flat side =
                i == 0 ? rightOf(out) : (i + 1 == n ? rightOf(in) : normalized(rightOf(in) + rightOf(out)));
            entry.left = addVertex(at(p, side * -h), point.color);
            entry.right = addVertex(at(p, side * h), point.color);
            exit = entry;
        } else {
            // The outer side of the turn sweeps an arc around the point; the inner side meets in one vertex.
            const bool turnsRight = dot(out, rightOf(in)) > 0;
            const float outerSign = turnsRight ? -1.0f : 1.0f;
            const Flat outerIn = rightOf(in) * outerSign;
            const Flat outerOut = rightOf(out) * outerSign;
            Flat middle = outerIn + outerOut;
            // A full reversal has no bisector: its outer side bulges ahead of the incoming heading.
            middle = length(middle) > 1e-6f ? normalized(middle) : in;
            const float sweep = 2.0f * std::atan2(cross(outerIn, middle), dot(outerIn, middle));

            const int steps = std::clamp(static_cast<int>(point.rounded), 1, kMaxSteps);
            std::uint32_t first = 0, last = 0;
            // The inner vertex sits where the two inner edges cross, but no farther along either segment
            // than half its length, so that short segments do not fold the ribbon over its neighbours.
            const float halfTurn = turn * 0.5f;
            const float shortest = 0.5f * std::min(length(here - flatOf(points_[i - 1].position)),
                                                   length(flatOf(points_[i + 1].position) - here));
            float reach = h / std::max(std::cos(halfTurn), 1e-6f);
            reach = std::min(reach, shortest / std::sin(halfTurn));
            const std::uint32_t inner = addVertex(at(p, middle * -reach), point.color);

            std::uint32_t previous = 0;
            for (int j = 0; j <= steps; ++j) {
                const Flat offset = rotated(outerIn, sweep * static_cast<float>(j) / static_cast<float>(steps)) * h;
                const std::uint32_t v = addVertex(at(p, offset), point.color);
                if (j == 0) first = v;
                if (j > 0) addTriangle(inner, previous, v);
                previous = v;
                last = v;
            }
            if (turnsRight) {
                entry = {first, inner};
                exit = {last, inner};
            } else {
                entry = {inner, first};
                exit = {inner, last};
            }
        }

        if (i > 0) {
            addTriangle(previousExit.left, previousExit.right, entry.right);
            addTriangle(previousExit.left, entry.right, entry.left);
        }
        previousExit = exit;
    }
}

}  // namespace engine
