/*
 * Checks the flat ribbon that LineMesh builds from path points, both by exact vertex and triangle
 * counts and by geometric properties that hold for any path. The helpers measure in the XZ plane,
 * because the points all share one height, and use signed triangle areas to tell which way a
 * triangle faces. Each rebuild replaces the previous contents, and several tests reuse one mesh on
 * purpose so that leftovers from an earlier line would show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/LineMesh.h"

using namespace engine;

namespace {

// The height is the same for all points and differs from zero, so a mesh that dropped or altered y
// would be noticed.
PathPoint pt(float x, float z, float width = 0.9f, std::int32_t rounded = 5, Color color = Color::white()) {
    return PathPoint{{x, -0.5f, z}, width, color, rounded};
}

// Projects p onto the segment and clamps to its ends, so beyond an end the distance is to that end
// point. A segment of zero length falls back to t = 0, the distance to a, instead of dividing by
// zero.
float distanceToSegmentXZ(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab{b.x - a.x, 0, b.z - a.z};
    const Vec3 ap{p.x - a.x, 0, p.z - a.z};
    const float len2 = ab.sqrMagnitude();
    const float t = len2 > 0 ? std::clamp(dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (ap - ab * t).magnitude();
}

// Takes the smallest distance over all segments. The line needs at least one point; starting from
// the first one makes a single point work too.
float distanceToPolylineXZ(const Vec3& p, const std::vector<PathPoint>& line) {
    float best = std::hypot(p.x - line[0].position.x, p.z - line[0].position.z);
    for (std::size_t i = 1; i < line.size(); ++i) {
        best = std::min(best, distanceToSegmentXZ(p, line[i - 1].position, line[i].position));
    }
    return best;
}

// Positive when the triangle's normal points up, negative when it points down. Summed over a mesh
// this gives the covered area, and a flipped triangle would reduce the sum. The indices are not
// checked here, so they must already be known to be in range.
float signedAreaUp(const LineMesh& mesh, std::size_t triangle) {
    const auto& v = mesh.vertices();
    const auto& ix = mesh.indices();
    const Vec3 a = v[ix[3 * triangle]].position, b = v[ix[3 * triangle + 1]].position,
               c = v[ix[3 * triangle + 2]].position;
    return 0.5f * cross(b - a, c - a).y;
}

}  // namespace

TEST(LineMesh, VertexAndTriangleCounts) {
    // Straight interior points share one pair of vertices between their segments, so four points
    // in a row give 4 * 2 = 8. A turn with 5 steps takes 1 + 5 + 1 = 7 instead. The bevel row
    // shows that 0 steps still closes the corner with one triangle, as 1 step would: 3 vertices
    // and 1 triangle.
    struct Case {
        const char* label;
        std::vector<PathPoint> points;
        std::size_t vertices;
        std::size_t triangles;
    } cases[] = {
        {"none", {}, 0, 0},
        {"one point", {pt(0, 0)}, 0, 0},
        {"one segment", {pt(0, 0), pt(0, 4)}, 4, 2},
        {"straight run", {pt(0, 0), pt(0, 1), pt(0, 2), pt(0, 3)}, 8, 6},
        // corner: 2 per end, inner vertex + rounded + 1 arc vertices; 2 triangles per segment + rounded in the fan
        {"right angle, 5 steps", {pt(0, 0), pt(0, 4), pt(4, 4)}, 4 + 7, 4 + 5},
        {"right angle, bevel", {pt(0, 0), pt(0, 4, 0.9f, 0), pt(4, 4)}, 4 + 3, 4 + 1},
        {"zigzag, 3 steps", {pt(0, 0, 1, 3), pt(0, 4, 1, 3), pt(4, 4, 1, 3), pt(4, 8, 1, 3)}, 4 + 5 + 5, 6 + 3 + 3},
    };
    LineMesh mesh;
    for (const auto& c : cases) {
        mesh.rebuild(c.points);
        EXPECT_EQ(mesh.vertices().size(), c.vertices) << c.label;
        EXPECT_EQ(mesh.triangleCount(), c.triangles) << c.label;
        EXPECT_EQ(mesh.empty(), c.triangles == 0) << c.label;
    }
}

TEST(LineMesh, StraightRibbonHugsItsPoints) {
    // The points lie on one straight line with steps of (3, 4), so each segment is exactly 5 long
    // and no corner geometry gets in the way.
    const std::vector<PathPoint> line = {pt(1, 1, 0.9f, 5, {1, 0, 0, 1}), pt(4, 5, 0.3f, 5, {0, 1, 0, 1}),
                                         pt(7, 9, 0.5f, 5, {0, 0, 1, 0.5f})};
    LineMesh mesh;
    mesh.rebuild(line);
    // Two vertices per point, stored as neighbours. The loop below reads them at 2 * i and 2 * i +
    // 1, so a wrong count has to stop the test here.
    ASSERT_EQ(mesh.vertices().size(), 6u);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const LineVertex& left = mesh.vertices()[2 * i];
        const LineVertex& right = mesh.vertices()[2 * i + 1];
        const Vec3 middle = (left.position + right.position) * 0.5f;
        EXPECT_TRUE(middle == line[i].position) << i;
        EXPECT_NEAR(distance(left.position, right.position), line[i].width, 1e-5f) << i;
        // The edge pair crosses the line at a right angle.
        EXPECT_NEAR(dot(right.position - left.position, Vec3{3, 0, 4}), 0.0f, 1e-5f) << i;
        EXPECT_EQ(left.color, line[i].color);
        EXPECT_EQ(right.color, line[i].color);
    }
    // Two trapezoids of height 5 between widths 0.9, 0.3 and 0.5.
    float area = 0;
    for (std::size_t t = 0; t < mesh.triangleCount(); ++t) area += signedAreaUp(mesh, t);
    // In numbers 3 + 2 = 5. As the areas are signed, this also fails if one of the triangles faces
    // down.
    EXPECT_NEAR(area, 5 * (0.9f + 0.3f) / 2 + 5 * (0.3f + 0.5f) / 2, 1e-4f);
}

TEST(LineMesh, RibbonStaysOnThePathAndFacesUp) {
    // Shapes that tend to break corner code: in a sharp turn the offset edges meet far away, in a
    // full reversal they are parallel, and on very short segments the inner edges cross.
    const std::vector<std::vector<PathPoint>> lines = {
        {pt(0, 0), pt(0, 4), pt(4, 4)},                                     // right turn
        {pt(0, 0), pt(0, 4), pt(-4, 4)},                                    // left turn
        {pt(0, 0), pt(0, 4), pt(0.2f, 0)},                                  // hairpin
        {pt(0, 0), pt(0, 4), pt(0, 0)},                                     // full reversal
        {pt(0, 0), pt(0, 0.1f), pt(0.1f, 0.1f), pt(0.1f, 0.2f), pt(3, 3)},  // segments shorter than the width
        {pt(0, 0, 2.0f), pt(1, 3, 0.2f, 1), pt(5, 2, 1.0f, 12), pt(2, -1, 0.5f, -3)},  // mixed widths and steps
    };
    LineMesh mesh;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto& line = lines[n];
        mesh.rebuild(line);
        ASSERT_FALSE(mesh.empty()) << n;
        // With mixed widths, the widest point sets the limit for the whole line.
        float maxHalf = 0;
        for (const auto& p : line) maxHalf = std::max(maxHalf, p.width / 2);
        for (const LineVertex& v : mesh.vertices()) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.z)) << n;
            // No vertex may lie further from the path than half the width, which rules out long
            // spikes at the hairpin.
            EXPECT_LE(distanceToPolylineXZ(v.position, line), maxHalf + 1e-4f) << "line " << n;
            EXPECT_EQ(v.position.y, -0.5f) << n;
        }
        // Fatal, because signedAreaUp reads the vertices through these indices without checking
        // them.
        for (std::uint32_t index : mesh.indices()) ASSERT_LT(index, mesh.vertices().size()) << n;
        // Triangles without area are allowed, as tight corners may collapse some; the small margin
        // covers rounding but not a triangle that is turned over.
        for (std::size_t t = 0; t < mesh.triangleCount(); ++t) EXPECT_GE(signedAreaUp(mesh, t), -1e-6f) << n;
    }
}

TEST(LineMesh, CornerOuterSideIsAnArcAroundThePoint) {
    const int steps = 8;
    const std::vector<PathPoint> line = {pt(0, 0, 1), pt(0, 4, 1, steps), pt(4, 4, 1)};
    LineMesh mesh;
    mesh.rebuild(line);
    const Vec3 corner = line[1].position;
    int onArc = 0;
    for (const LineVertex& v : mesh.vertices()) {
        // Picks vertices at half the width from the corner in the quarter x <= 0, z >= 4. The
        // arc's ends, (-0.5, 4) and (0, 4.5), lie right on those limits, hence the slack. The
        // inner vertex is left out, being on the other side of the corner.
        if (std::fabs(distance(v.position, corner) - 0.5f) < 1e-4f && v.position.x <= 1e-5f &&
            v.position.z >= 4 - 1e-5f) {
            ++onArc;
        }
    }
    // The path turns right (+z to +x), so the arc sweeps the outer, upper-left quarter around the corner.
    EXPECT_EQ(onArc, steps + 1);
    // The quarter disc is covered: the ribbon's area is two 4 x 1 strips overlapping in a 0.5 x 0.5 square,
    // plus the arc's fan, a polygon close to a quarter disc of radius 0.5.
    float area = 0;
    for (std::size_t t = 0; t < mesh.triangleCount(); ++t) area += signedAreaUp(mesh, t);
    // Eight slices with two sides of 0.5 and an angle of 11.25 degrees, each 0.5 * 0.25 *
    // sin(11.25) = 0.0244, make about 0.195 against 0.196 for the true quarter disc.
    const float fan = 0.5f * steps * 0.25f * std::sin(kPi / 2 / steps);
    EXPECT_NEAR(area, 4 + 4 - 0.25f + fan, 1e-3f);
}

TEST(LineMesh, DuplicatePointsAreDrawnOnce) {
    // Repeats at the start, in the middle and at the end must all vanish: seven points have to
    // give the same mesh as the three distinct ones.
    LineMesh withDuplicates, clean;
    withDuplicates.rebuild(
        std::vector<PathPoint>{pt(0, 0), pt(0, 0), pt(0, 3), pt(0, 3), pt(0, 3), pt(2, 5), pt(2, 5)});
    clean.rebuild(std::vector<PathPoint>{pt(0, 0), pt(0, 3), pt(2, 5)});
    ASSERT_EQ(withDuplicates.vertices().size(), clean.vertices().size());
    EXPECT_EQ(withDuplicates.indices(), clean.indices());
    for (std::size_t i = 0; i < clean.vertices().size(); ++i) {
        EXPECT_TRUE(withDuplicates.vertices()[i].position == clean.vertices()[i].position) << i;
    }

    // A line whose points all coincide has no direction to build a ribbon along, so it yields
    // nothing, vertices included.
    LineMesh same;
    same.rebuild(std::vector<PathPoint>{pt(1, 1), pt(1, 1), pt(1, 1)});
    EXPECT_TRUE(same.empty());
    EXPECT_TRUE(same.vertices().empty());
}

TEST(LineMesh, RebuildReusesItsBuffers) {
    LineMesh mesh;
    const std::vector<PathPoint> longLine = {pt(0, 0), pt(0, 2), pt(2, 2), pt(2, 4), pt(4, 4)};
    mesh.rebuild(longLine);
    // Remembers where the buffers live after the longest line. The short line in between needs
    // less room, so growing back to the same size must find the old storage still in place.
    const LineVertex* vertexData = mesh.vertices().data();
    const std::uint32_t* indexData = mesh.indices().data();

    mesh.rebuild(std::vector<PathPoint>{pt(0, 0), pt(0, 2)});
    EXPECT_EQ(mesh.vertices().size(), 4u);
    mesh.rebuild(longLine);
    EXPECT_EQ(mesh.vertices().data(), vertexData);
    EXPECT_EQ(mesh.indices().data(), indexData);

    mesh.rebuild(std::vector<PathPoint>{});
    EXPECT_TRUE(mesh.empty());
    EXPECT_TRUE(mesh.vertices().empty());
}
