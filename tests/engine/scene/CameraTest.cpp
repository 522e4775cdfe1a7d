#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

using namespace engine;

namespace {
struct CameraCase {
    bool orthographic;
    Vec3 eye;
    Vec3 euler;
};

class CameraTest : public ::testing::TestWithParam<CameraCase> {
protected:
    Engine engine;
};
}  // namespace

TEST_P(CameraTest, ScreenToRayInvertsWorldToScreen) {
    const CameraCase& c = GetParam();
    GameObject& g = engine.createObject("Cam");
    g.setTag("MainCamera");
    g.transform().setPosition(c.eye);
    g.transform().setEulerAngles(c.euler);
    Camera& cam = g.addComponent<Camera>();
    cam.orthographic = c.orthographic;
    cam.orthographicSize = 26;
    EXPECT_EQ(Camera::main(), &cam);
    const Vec3 points[] = {{0, 0, 0}, {10, 0, 20}, {-14, 0, -25}, {3, -0.5f, 7}};
    for (const Vec3& p : points) {
        Vec3 s = cam.worldToScreenPoint(p, 540, 960);
        Ray ray = cam.screenPointToRay({s.x, s.y}, 540, 960);
        // The point lies on the ray through its own screen position.
        Vec3 toP = p - ray.origin;
        Vec3 offAxis = toP - ray.direction * dot(toP, ray.direction);
        EXPECT_LT(offAxis.magnitude(), 1e-2f) << p.x << "," << p.z;
        EXPECT_GT(dot(toP, ray.direction), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraTest,
                         ::testing::Values(CameraCase{false, {0, 40, 0}, {90, 0, 0}},
                                           CameraCase{true, {0, 40, 0}, {90, 0, 0}},
                                           CameraCase{false, {0, 30, -20}, {60, 0, 0}}));

TEST(CameraTopDown, CentreOfScreenLooksStraightDown) {
    Engine engine;
    GameObject& g = engine.createObject("Cam");
    g.transform().setPosition({0, 40, 0});
    g.transform().setEulerAngles({90, 0, 0});
    Camera& cam = g.addComponent<Camera>();
    Ray r = cam.screenPointToRay({270, 480}, 540, 960);
    EXPECT_NEAR(r.direction.y, -1.0f, 1e-4f);
    // Up on the screen is +z in the world for a camera pitched down with no yaw.
    Vec3 top = cam.worldToScreenPoint({0, 0, 10}, 540, 960);
    EXPECT_GT(top.y, 480.0f);
    Vec3 right = cam.worldToScreenPoint({10, 0, 0}, 540, 960);
    EXPECT_GT(right.x, 270.0f);
}

// The main camera is the first active, enabled camera on an object tagged "MainCamera", in scene order;
// other cameras, disabled ones, those on inactive or destroyed objects and a second camera on one object
// do not count.
TEST(CameraMain, TheFirstUsableCameraTaggedMainCameraInSceneOrder) {
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject& untagged = engine.createObject("Untagged");
    untagged.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);

    GameObject& holder = engine.createObject("Holder");
    GameObject& inactive = engine.createObject("Inactive", &holder);
    inactive.setTag("MainCamera");
    Camera& onInactive = inactive.addComponent<Camera>();
    holder.setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    holder.setActive(true);
    EXPECT_EQ(Camera::main(), &onInactive);

    GameObject& second = engine.createObject("Second");
    second.setTag("MainCamera");
    Camera& secondCamera = second.addComponent<Camera>();
    // Two usable: the first in scene order, here the one created first.
    EXPECT_EQ(Camera::main(), &onInactive);
    onInactive.setEnabled(false);
    EXPECT_EQ(Camera::main(), &secondCamera);

    // A camera behind a disabled first camera on the same object is not looked at.
    GameObject& twice = engine.createObject("Twice");
    twice.setTag("MainCamera");
    twice.addComponent<Camera>().setEnabled(false);
    twice.addComponent<Camera>();
    engine.destroy(&second);
    EXPECT_EQ(Camera::main(), nullptr);
    onInactive.setEnabled(true);
    EXPECT_EQ(Camera::main(), &onInactive);
}

// Cameras made after the first question are found too, and one that goes is forgotten.
TEST(CameraMain, FollowsCamerasComingAndGoing) {
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject& g = engine.createObject("Cam");
    g.setTag("MainCamera");
    Camera& cam = g.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &cam);
    engine.destroyImmediate(&g);
    EXPECT_EQ(Camera::main(), nullptr);
}
