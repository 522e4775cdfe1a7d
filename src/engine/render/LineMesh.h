#pragma once
// A flat ribbon through an ordered list of path points, lying in the horizontal plane (normal +y) at
// each point's own height. Width and colour come from each point. At an interior corner the ribbon's
// outer side is an arc of `rounded` segments around the point (a bevel when `rounded` is 0 or less, at
// most 64 segments) and the inner side meets in one vertex. Ends are square.
//
// Every vertex lies within half a point's width of the drawn path: inner corner vertices are pulled in on
// short segments so that they never overshoot a neighbouring point. Consecutive points at the same place
// (in x and z) are drawn once; fewer than two distinct points give an empty mesh. Points with non-finite
// coordinates are skipped.
//
// rebuild() refills the same vectors, so a line that is rebuilt every frame allocates only when it grows.
// Triangles are wound so that cross(b - a, c - a) points up (+y).

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/PathPoint.h"

namespace engine {

struct LineVertex {
    Vec3 position;
    Color color;
};

class LineMesh {
public:
    void rebuild(std::span<const PathPoint> points);
    void clear();

    [[nodiscard]] const std::vector<LineVertex>& vertices() const { return vertices_; }
    // Three indices into vertices() per triangle.
    [[nodiscard]] const std::vector<std::uint32_t>& indices() const { return indices_; }
    [[nodiscard]] std::size_t triangleCount() const { return indices_.size() / 3; }
    [[nodiscard]] bool empty() const { return indices_.empty(); }

private:
    std::uint32_t addVertex(const Vec3& position, const Color& color);
    void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    std::vector<LineVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<PathPoint> points_;  // the distinct points of the last rebuild, kept for its capacity
};

}  // namespace engine
