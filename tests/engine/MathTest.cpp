/*
 * Pins down the conventions of the math types: rotation signs, Euler conversion, blending, vector
 * equality and matrix composition. Vector results mostly go through one helper that compares each
 * component within 1e-4, while rotations are compared as rotations, since different numbers can
 * describe the same turn.
 */
#include <gtest/gtest.h>

#include "engine/math/Math.h"

using namespace engine;

namespace {
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerYawTurnsForwardToTheRight) {
    // y up, +z forward: a yaw of 90 degrees turns +z into +x.
    expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
    // A pitch of 90 degrees points +z down.
    expectNear(Quat::euler(90, 0, 0) * Vec3::forward(), Vec3{0, -1, 0});
    // Roll about +z turns +x into +y.
    expectNear(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
}

TEST(Math, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 0, 180}, {45, 270, 5}, {300, 10, 90}};
    for (const Vec3& e : cases) {
        Quat q = Quat::euler(e);
        // The rotations are compared, not the angles, because a yaw of 270 may come back as -90
        // and still be right.
        Quat back = Quat::euler(q.eulerAngles());
        EXPECT_TRUE(q == back) << e.x << "," << e.y << "," << e.z;
    }
    expectNear(Quat::euler(0, 0, 180).eulerAngles(), {0, 0, 180});
}

TEST(Math, LookRotationFacesDirection) {
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 0, 1}, {-3, 0, 2}, {0, 0, 1}};
    for (const Vec3& d : dirs) {
        Quat q = Quat::lookRotation(d, Vec3::up());
        expectNear(q * Vec3::forward(), d.normalized());
        // These directions all lie flat (y = 0), so up must stay up; a sloping one would tilt it.
        expectNear(q * Vec3::up(), Vec3::up());
    }
    EXPECT_TRUE(Quat::lookRotation({0, 0, 1}) == Quat::identity());
}

TEST(Math, NlerpTakesTheShorterWay) {
    Quat a = Quat::euler(0, 10, 0);
    Quat b = Quat::euler(0, 350, 0);
    // Negating all four components leaves the rotation unchanged, so halfway between yaw 10 and
    // yaw 350 is yaw 0 for either sign.
    Quat negB{-b.x, -b.y, -b.z, -b.w};
    Quat mid = nlerp(a, negB, 0.5f);
    EXPECT_NEAR(angle(mid, Quat::identity()), 0.0f, 0.05f);
    EXPECT_TRUE(nlerp(a, b, 2.0f) == b);  // t is clamped
}

TEST(Math, MoveTowardsNeverPassesTheTarget) {
    expectNear(moveTowards({0, 0, 0}, {10, 0, 0}, 4), {4, 0, 0});
    expectNear(moveTowards({0, 0, 0}, {1, 0, 0}, 4), {1, 0, 0});
    // With no distance to cover there is no direction either, and dividing by the length would
    // give NaN.
    EXPECT_TRUE(moveTowards({0, 0, 0}, {0, 0, 0}, 4).exactlyEquals({0, 0, 0}));
}

TEST(Math, VectorEqualityUsesSquaredDistance) {
    // The squares are 8.1e-11 here and 4e-10 below, so the limit on the squared distance lies
    // between them.
    EXPECT_TRUE((Vec3{0, 0, 0} == Vec3{0.000009f, 0, 0}));
    EXPECT_FALSE((Vec3{0, 0, 0} == Vec3{0.00002f, 0, 0}));
}

TEST(Math, MatrixInverseAndTrs) {
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 3, 4});
    Mat4 id = m * m.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1.0f : 0.0f, 1e-4f);
    expectNear(m.transformPoint({0, 0, 0}), {1, 2, 3});
}
