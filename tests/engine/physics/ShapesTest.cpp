/*
 * Checks the geometry queries for spheres and boxes: overlap tests, bounding boxes, shapes placed
 * in the world by a transform or a matrix, and ray casts. Most tests loop over a local table of
 * named cases and print the case name on failure, so a new situation is usually a new row.
 * Expected values are worked out by hand from cubes with half extents of 1, whose faces lie 1 from
 * the centre and whose edges reach sqrt(2) when turned 45 degrees. Many cases come in pairs just
 * inside and just outside a limit, which pins down both the formula and its tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Shapes.h"

using namespace engine;
using namespace engine::physics;

namespace {

// Compares each axis on its own with non-fatal checks, so one run reports all the axes that are
// off. The tolerance is absolute, which suits the small coordinates used here.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The size argument holds half extents: the default gives a cube of side 2 with its faces 1 away
// from the centre. The distances in the tables below rely on that.
Box cube(Vec3 center, Quat rotation = Quat::identity(), Vec3 half = {1, 1, 1}) {
    return {center, half, rotation};
}

// How far a default cube reaches along x or z once it is turned 45 degrees about y.
const float kSqrt2 = std::sqrt(2.0f);

}  // namespace

// --- Overlaps -------------------------------------------------------------------------------------

TEST(PhysicsOverlap, SphereSphere) {
    struct Case {
        const char* name;
        Sphere a, b;
        bool expected;
    };
    // Contact counts as overlap, so centres exactly 2 apart with radii 1 and 1 expect true. The
    // diagonal case lies just beyond the limit: the centres are 1.5 * sqrt(2) = 2.121 apart while
    // the radii add up to 2.1.
    const Case cases[] = {
        {"apart", {{0, 0, 0}, 1}, {{2.5f, 0, 0}, 1}, false},
        {"touching at zero distance", {{0, 0, 0}, 1}, {{0, 2, 0}, 1}, true},
        {"overlapping", {{0, 0, 0}, 1}, {{1, 1, 1}, 1}, true},
        {"concentric", {{3, 4, 5}, 0.1f}, {{3, 4, 5}, 2}, true},
        {"just apart diagonally", {{0, 0, 0}, 1}, {{1.5f, 1.5f, 0}, 1.1f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlaps(c.a, c.b), c.expected) << c.name;
        // An overlap must not depend on argument order, so each row also runs with its operands
        // exchanged.
        EXPECT_EQ(overlaps(c.b, c.a), c.expected) << c.name << " (swapped)";
    }
}

TEST(PhysicsOverlap, SphereBox) {
    const Quat yaw45 = Quat::euler(0, 45, 0);
    struct Case {
        const char* name;
        Sphere s;
        Box b;
        bool expected;
    };
    // What decides is the distance from the sphere's centre to the nearest point of the box. Near
    // the corner that point is (1, 1, 0), which is 0.8 * sqrt(2) = 1.131 from (1.8, 1.8, 0) and so
    // out of reach of radius 1. For the thin box turned 2 degrees, the axis has drifted about 0.12
    // on x at z = 3.5; less the half width of 0.1, the gap of roughly 0.02 is well within the
    // radius of 0.2.
    const Case cases[] = {
        {"apart on x", {{2.2f, 0, 0}, 1}, cube({}), false},
        {"touching a face", {{2, 0, 0}, 1}, cube({}), true},
        {"touching an edge", {{1.5f, 1, 0}, 0.5f}, cube({}), true},
        // Inside the bounding boxes of both but beyond the corner: an AABB-only test would say yes.
        {"near a corner but outside", {{1.8f, 1.8f, 0}, 1}, cube({}), false},
        {"centre inside the box", {{0.2f, -0.3f, 0.1f}, 0.01f}, cube({}), true},
        {"box inside the sphere", {{0, 0, 0}, 10}, cube({1, 1, 1}), true},
        // A 45 degree turn brings the box's vertical edge out to sqrt(2) on x.
        {"reached by a rotated corner", {{1.3f, 0, 0}, 0.1f}, cube({}, yaw45), true},
        {"same sphere, unrotated box", {{1.3f, 0, 0}, 0.1f}, cube({}), false},
        {"just past a rotated corner", {{1.5f, 0, 0}, 0.05f}, cube({}, yaw45), false},
        {"long thin rotated box", {{0, 0, 3.5f}, 0.2f}, cube({}, Quat::euler(0, 2, 0), {0.1f, 0.1f, 4}), true},
        {"long thin box turned away", {{0, 0, 3.5f}, 0.2f}, cube({}, Quat::euler(0, 90, 0), {0.1f, 0.1f, 4}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlaps(c.s, c.b), c.expected) << c.name;
        // Goes through the general Shape overload with the box first, so both the choice by shape
        // type and the reversed order are covered.
        EXPECT_EQ(overlaps(Shape{c.b}, Shape{c.s}), c.expected) << c.name << " (as shapes, swapped)";
    }
}

TEST(PhysicsOverlap, BoxBox) {
    const Quat yaw45 = Quat::euler(0, 45, 0);
    const Quat yaw90 = Quat::euler(0, 90, 0);
    const Quat yaw30 = Quat::euler(0, 30, 0);
    // Two cubes meeting edge to edge, crossed: a's top edge runs along x, b's bottom edge along z.
    // Their only separating direction is y = x cross z, which is no face normal of either cube, so
    // these cases fail if the edge-edge axes are missing.
    const Quat pitch45 = Quat::euler(45, 0, 0);
    const Quat roll45 = Quat::euler(0, 0, 45);
    struct Case {
        const char* name;
        Box a, b;
        bool expected;
    };
    // The limits come from adding both reaches along the separating direction. A turned cube
    // against a straight one touches at 1 + sqrt(2) = 2.414, between the 2.3 and 2.5 rows; the
    // crossed edges meet at 2 * sqrt(2) = 2.828, between 2.75 and 2.9. The rows at 2.001 limit any
    // padding from the other side: a gap of 0.001 must still be seen. The plank beside the cube
    // passes x = 1.67 at z = 3 while the cube ends at 1.5, although their bounding boxes overlap.
    const Case cases[] = {
        {"apart on x", cube({}), cube({2.5f, 0, 0}), false},
        {"touching faces", cube({}), cube({2, 0, 0}), true},
        {"touching edges", cube({}), cube({2, 2, 0}), true},
        {"touching corners", cube({}), cube({2, 2, 2}), true},
        {"corners a hair apart", cube({}), cube({2, 2, 2.001f}), false},
        {"nested", cube({}, Quat::identity(), {5, 5, 5}), cube({1, 1, 1}, yaw45), true},
        {"rotated corner reaches in", cube({}), cube({2.3f, 0, 0}, yaw45), true},
        {"rotated corner falls short", cube({}), cube({2.5f, 0, 0}, yaw45), false},
        // A quarter turn is parallel up to rounding; the padded test must not open a gap.
        {"parallel after a quarter turn, touching", cube({}), cube({2, 0, 0}, yaw90), true},
        {"parallel after a quarter turn, apart", cube({}), cube({2.001f, 0, 0}, yaw90), false},
        // Long planks overlapping end to end, one turned a quarter about its length: their long edges
        // are parallel, and without padding rounding opens a false gap on the cross-product axes.
        {"parallel planks end to end", cube({}, yaw30, {8, 0.05f, 0.05f}),
         cube(yaw30 * Vec3{15, 0, 0}, yaw30 * Quat::euler(90, 0, 0), {8, 0.05f, 0.05f}), true},
        {"crossed edges overlapping", cube({}, pitch45), cube({0, 2.75f, 0}, roll45), true},
        {"crossed edges separated", cube({}, pitch45), cube({0, 2.9f, 0}, roll45), false},
        {"thin plank across a cube", cube({}, Quat::euler(0, 30, 0), {0.05f, 0.05f, 6}), cube({2.5f, 0, 4}), true},
        {"thin plank beside a cube", cube({}, Quat::euler(0, 30, 0), {0.05f, 0.05f, 6}), cube({0.5f, 0, 4}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlaps(c.a, c.b), c.expected) << c.name;
        // Exchanging the boxes also swaps whose face normals are tested first, so an axis handled
        // for one operand alone would show up here.
        EXPECT_EQ(overlaps(c.b, c.a), c.expected) << c.name << " (swapped)";
    }
}

// --- Bounds -------------------------------------------------------------------------------------

TEST(PhysicsBounds, CoverTheShapeTightly) {
    // For a sphere the bounds are the centre plus and minus the radius on each axis.
    Aabb s = bounds(Shape{Sphere{{1, 2, 3}, 0.5f}});
    expectNear(s.min, {0.5f, 1.5f, 2.5f});
    expectNear(s.max, {1.5f, 2.5f, 3.5f});

    // A cube turned 45 degrees about y reaches sqrt(2) along x and z but stays 1 high.
    Aabb b = bounds(Shape{cube({10, 0, 0}, Quat::euler(0, 45, 0))});
    expectNear(b.min, {10 - kSqrt2, -1, -kSqrt2});
    expectNear(b.max, {10 + kSqrt2, 1, kSqrt2});
}

// --- Building world shapes ----------------------------------------------------------------------

TEST(PhysicsWorldShape, SphereTakesTheLargestScaleAndFollowsTheTransform) {
    const Quat yaw90 = Quat::euler(0, 90, 0);
    // The largest factor by size is the negative one, so the radius must use its absolute value:
    // 0.5 * 3 = 1.5. The offset of 1 along local x is scaled by 1 alone, not by the largest
    // factor.
    const Vec3 scaleVec{1, -3, 2};
    Sphere s = worldSphere({1, 0, 0}, 0.5f, {10, 0, 0}, yaw90, scaleVec);
    EXPECT_FLOAT_EQ(s.radius, 1.5f);
    // Local +x turns into world -z under a yaw of 90 degrees.
    expectNear(s.center, {10, 0, -1});

    // The same placement given as a matrix. The scale has to be recovered from the combined matrix
    // here, which costs some rounding, hence the looser check on the radius.
    Sphere fromMatrix = worldSphere({1, 0, 0}, 0.5f, Mat4::trs({10, 0, 0}, yaw90, scaleVec));
    EXPECT_NEAR(fromMatrix.radius, 1.5f, 1e-5f);
    expectNear(fromMatrix.center, s.center);
}

// The two ways to build a world box must agree, also where the scale mirrors an axis or the
// rotation turns the box over.
TEST(PhysicsWorldShape, BoxFromMatrixMatchesBoxFromTransform) {
    struct Case {
        const char* name;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    const Case cases[] = {
        {"identity", {}, Quat::identity(), {1, 1, 1}},
        {"rotated and scaled", {3, -1, 7}, Quat::euler(20, 130, -40), {2, 0.5f, 3}},
        {"mirrored", {0, 1, 0}, Quat::euler(0, 30, 0), {-2, 1, 1}},
        {"upside down", {0, 0, 0}, Quat::euler(0, 0, 180), {1, 2, 1}},
    };
    const Vec3 localCenter{0.5f, 0, -1};
    const Vec3 localSize{1, 2, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box direct = worldBox(localCenter, localSize, c.position, c.rotation, c.scale);
        Box matrix = worldBox(localCenter, localSize, Mat4::trs(c.position, c.rotation, c.scale));
        expectNear(matrix.center, direct.center);
        // Half extents are half the local size times the absolute scale, so mirroring never makes
        // them negative. In the second case the size (1, 2, 4) and scale (2, 0.5, 3) give (1, 0.5,
        // 6).
        expectNear(direct.halfExtents, {std::fabs(c.scale.x) * 0.5f, std::fabs(c.scale.y), std::fabs(c.scale.z) * 2});
        expectNear(matrix.halfExtents, direct.halfExtents);
        // The two rotations may differ by a half turn about a box axis under mirroring; the box is
        // the same, which is what the bounds compare.
        Aabb da = bounds(direct);
        Aabb ma = bounds(matrix);
        expectNear(ma.min, da.min);
        expectNear(ma.max, da.max);
    }
}

TEST(PhysicsWorldShape, BoxFromMatrixRecoversTheRotation) {
    // Half turns about each axis reach every branch of the matrix-to-rotation conversion.
    const Quat rotations[] = {Quat::identity(),       Quat::euler(180, 0, 0),    Quat::euler(0, 180, 0),
                              Quat::euler(0, 0, 180), Quat::euler(20, 130, -40), Quat::euler(170, 10, 95)};
    for (const Quat& r : rotations) {
        // The scale differs on each axis, so the rotation comes out right only if the scale is
        // divided out of the matrix first. It is positive throughout, because mirroring would
        // leave more than one valid rotation.
        Box b = worldBox({}, {1, 1, 1}, Mat4::trs({1, 2, 3}, r, {3, 1, 0.5f}));
        EXPECT_TRUE(b.rotation == r) << r.x << " " << r.y << " " << r.z << " " << r.w;
    }
}

TEST(PhysicsWorldShape, BoxWithAFlattenedAxisIsStillABox) {
    // With y scaled to zero the matrix holds no direction for that axis, so the rotation has to be
    // completed from the other two.
    Box flat = worldBox({}, {2, 2, 2}, Mat4::trs({0, 0, 0}, Quat::euler(0, 90, 0), {1, 0, 1}));
    EXPECT_FLOAT_EQ(flat.halfExtents.y, 0.0f);
    EXPECT_TRUE(flat.rotation == Quat::euler(0, 90, 0));
    // The box is now a sheet at y = 0. A sphere of radius 0.25 touches it from a height of 0.2 but
    // not from 0.3, which shows that zero thickness neither breaks the test nor adds any.
    EXPECT_TRUE(overlaps(flat, Sphere{{0, 0.2f, 0}, 0.25f}));
    EXPECT_FALSE(overlaps(flat, Sphere{{0, 0.3f, 0}, 0.25f}));
}

// --- Ray casts ------------------------------------------------------------------------------------

TEST(PhysicsRaycast, Sphere) {
    const Sphere unit{{0, 0, 0}, 1};
    struct Case {
        const char* name;
        Vec3 origin, direction;
        float maxDistance;
        std::optional<float> expected;
    };
    // The result is a distance in world units, not a multiple of the direction vector: a direction
    // of length 10 still gives 4. The maximum distance is inclusive, a start inside the sphere
    // counts as a hit at 0, and a zero direction hits nothing.
    const Case cases[] = {
        {"head on", {0, 0, -5}, {0, 0, 1}, kUnlimited, 4.0f},
        {"direction not unit length", {0, 0, -5}, {0, 0, 10}, kUnlimited, 4.0f},
        {"grazing the side", {1, 0, -5}, {0, 0, 1}, kUnlimited, 5.0f},
        {"passing by", {1.01f, 0, -5}, {0, 0, 1}, kUnlimited, std::nullopt},
        {"pointing away", {0, 0, -5}, {0, 0, -1}, kUnlimited, std::nullopt},
        {"starting inside", {0.5f, 0, 0}, {1, 0, 0}, kUnlimited, 0.0f},
        {"within max distance", {0, 0, -5}, {0, 0, 1}, 4.0f, 4.0f},
        {"beyond max distance", {0, 0, -5}, {0, 0, 1}, 3.9f, std::nullopt},
        {"zero direction", {0, 0, -5}, {0, 0, 0}, kUnlimited, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<float> t = raycast(c.origin, c.direction, unit, c.maxDistance);
        // This has to be a fatal check: when hit and expectation disagree, the comparison below
        // could read an empty optional.
        ASSERT_EQ(t.has_value(), c.expected.has_value()) << c.name;
        if (t) {
            EXPECT_NEAR(*t, *c.expected, 1e-5f) << c.name;
        }
    }
}

TEST(PhysicsRaycast, Box) {
    // Its top face lies at y = -1 + 0.5 = -0.5, so a ray straight down from y = 10 travels 10.5
    // and a limit of 10 falls short.
    const Box ground{{0, -1, 0}, {15, 0.5f, 26}, Quat::identity()};
    struct Case {
        const char* name;
        Vec3 origin, direction;
        Box box;
        float maxDistance;
        std::optional<float> expected;
    };
    // The slanted ray drops 2 units to y = 1 and arrives at x = -0.5, inside the top face, after 2
    // * sqrt(2). The ray past an edge leaves the x range at z = -1.67, before it enters the z
    // range at z = -1, so the two intervals never meet. A ray parallel to a pair of faces cannot
    // cross them, so its start alone decides whether it lies between them.
    const Case cases[] = {
        {"head on", {0, 0, -5}, {0, 0, 1}, cube({}), kUnlimited, 4.0f},
        {"onto a rotated corner", {0, 0, -5}, {0, 0, 1}, cube({}, Quat::euler(0, 45, 0)), kUnlimited, 5 - kSqrt2},
        {"slanted into the top face", {-2.5f, 3, 0}, {1, -1, 0}, cube({}), kUnlimited, 2 * kSqrt2},
        {"parallel outside a slab", {0, 1.5f, -5}, {0, 0, 1}, cube({}), kUnlimited, std::nullopt},
        {"parallel inside a slab", {0, 0.5f, -5}, {0, 0, 1}, cube({}), kUnlimited, 4.0f},
        {"pointing away", {0, 0, -5}, {0, 0, -1}, cube({}), kUnlimited, std::nullopt},
        {"missing past an edge", {0, 0, -5}, {0.3f, 0, 1}, cube({}), kUnlimited, std::nullopt},
        {"starting inside", {0.9f, 0.9f, 0.9f}, {1, 0, 0}, cube({}), kUnlimited, 0.0f},
        {"camera looking down at the ground", {3, 10, 4}, {0, -1, 0}, ground, kUnlimited, 10.5f},
        {"ground beyond max distance", {3, 10, 4}, {0, -1, 0}, ground, 10.0f, std::nullopt},
        {"zero direction", {0, 0, -5}, {0, 0, 0}, cube({}), kUnlimited, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<float> t = raycast(c.origin, c.direction, c.box, c.maxDistance);
        ASSERT_EQ(t.has_value(), c.expected.has_value()) << c.name;
        if (t) {
            EXPECT_NEAR(*t, *c.expected, 1e-4f) << c.name;
        }
    }
}
