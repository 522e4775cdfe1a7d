/*
 * Drives the flight cameras and the unfolding screen through an engine ticked by hand, so that
 * time moves by exactly the frames a test asks for. One part covers a follower that waits for init
 * and then eases after its target, and the intro motion that poses the camera and hands over to
 * two such followers. The rest covers the screen's delayed appearance and the shake, both of which
 * must run on while the time scale is zero. Several tests set fields or positions first and call
 * init or shake afterwards, because that call is when they are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "game/flight/CameraFollow.h"
#include "game/flight/MotionCamera.h"
#include "game/flight/ScreenMotion.h"

using engine::Quat;
using engine::Vec3;

namespace {

class CameraMotionTest : public ::testing::Test {
protected:
    void run(double seconds, double frame = 0.05) {
        // The small margin absorbs rounding in the summed time: without it, 0.5 seconds in steps
        // of 0.05 could run an eleventh frame. A length that is no whole number of frames is
        // rounded up, so one frame's length runs exactly one tick.
        for (double t = 0; t < seconds - 1e-9; t += frame) engine.tick(frame);
    }
    engine::Engine engine;
};

}  // namespace

TEST_F(CameraMotionTest, FollowerStaysPutUntilInitThenEasesTowardTheTargetAtItsOffset) {
    engine::GameObject& target = engine.createObject("Target");
    engine::GameObject& cam = engine.createObject("Cam");
    cam.transform().setPosition({0, 10, -5});
    auto& follow = cam.addComponent<CameraFollow>();
    follow.target = &target;

    // The target moves between creation and init so that the two moments give different offsets: x
    // would be 0 at creation and is 0 - 4 = -4 at init.
    target.transform().setPosition({4, 0, 0});
    run(0.5);
    EXPECT_EQ(cam.transform().position(), (Vec3{0, 10, -5})) << "nothing happens before init";

    follow.init();
    EXPECT_EQ(follow.offset, (Vec3{-4, 10, -5})) << "the offset is taken at init, not at creation";
    target.transform().setPosition({14, 0, 0});
    engine.tick(0.05);  // factor 5 * 0.05 = 0.25 of the way
    // The goal is the target plus the offset, 14 - 4 = 10 in x; a quarter of the way from 0 is
    // 2.5.
    EXPECT_EQ(cam.transform().position(), (Vec3{2.5f, 10, -5}));
    engine.tick(0.5);  // a factor above 1 is clamped: no overshoot
    // The factor here would be 5 * 0.5 = 2.5, which unclamped would carry the camera past 10.
    EXPECT_EQ(cam.transform().position(), (Vec3{10, 10, -5}));
}

TEST_F(CameraMotionTest, IntroMotionEndsInItsPoseAndThenStartsBothFollowers) {
    engine::GameObject& player = engine.createObject("Plane");
    player.setTag("Player");
    // Turned away from identity at the start, so that the check for identity below proves the
    // motion levelled it.
    player.transform().setRotation(Quat::euler(0, 90, 30));
    engine::GameObject& cam = engine.createObject("Main");
    cam.transform().setPosition({0, 20, -10});
    cam.transform().setRotation(Quat::euler(60, 0, 0));
    auto& ownFollow = cam.addComponent<CameraFollow>();
    ownFollow.target = &player;
    auto& motion = cam.addComponent<MotionCamera>();
    engine::GameObject& screenCam = engine.createObject("ScreenCam");
    screenCam.transform().setPosition({1, 2, 3});
    auto& screenFollow = screenCam.addComponent<CameraFollow>();
    screenFollow.target = &player;
    motion.screenCamera = &screenFollow;

    motion.init();
    // Chosen to fall between two endings: by 1.2 seconds the camera's place and the player's pose
    // are final, but the camera's turn is not. The followers must still be waiting then, or they
    // would pull at a camera in motion.
    run(1.2);
    EXPECT_EQ(cam.transform().position(), MotionCamera::kCameraEnd);
    EXPECT_EQ(player.transform().localScale(), (Vec3{0.15f, 0.15f, 0.15f}));
    EXPECT_TRUE(player.transform().rotation() == Quat::identity());
    EXPECT_FALSE(cam.transform().rotation() == Quat::identity()) << "the camera turns for 1.5 seconds";
    EXPECT_FALSE(ownFollow.isStart);
    EXPECT_FALSE(screenFollow.isStart);

    // Brings the total to 1.6 seconds, just past the end of the turn.
    run(0.4);
    EXPECT_TRUE(cam.transform().rotation() == Quat::identity());
    EXPECT_TRUE(ownFollow.isStart);
    EXPECT_TRUE(screenFollow.isStart);
    // The player stands at the origin, so camera minus target is the camera's own position; the
    // same holds for the screen camera below.
    EXPECT_EQ(ownFollow.offset, MotionCamera::kCameraEnd) << "the pose reached is kept relative to the target";
    EXPECT_EQ(screenFollow.offset, (Vec3{1, 2, 3}));
}

TEST_F(CameraMotionTest, IntroMotionWithoutAPlayerLeavesTheCameraAlone) {
    engine::GameObject& cam = engine.createObject("Main");
    cam.transform().setPosition({0, 20, -10});
    auto& follow = cam.addComponent<CameraFollow>();
    cam.addComponent<MotionCamera>().init();
    run(2.0);
    EXPECT_EQ(cam.transform().position(), (Vec3{0, 20, -10}));
    EXPECT_FALSE(follow.isStart);
}

TEST_F(CameraMotionTest, ScreenIsHiddenFromCreationAndUnfoldsAfterARealTimeDelay) {
    engine::GameObject& screen = engine.createObject("Screen");
    screen.transform().setLocalScale({2, 3, 4});
    engine::GameObject& holder = engine.createObject("Holder");
    holder.setActive(false);  // so that the field is set before its creation hook runs
    auto& motion = holder.addComponent<ScreenMotion>();
    motion.screen = &screen;
    holder.setActive(true);
    EXPECT_FALSE(screen.activeSelf());
    // Folded in y alone; x and z keep the scale the screen was given.
    EXPECT_EQ(screen.transform().localScale(), (Vec3{2, 0, 4}));

    run(1.0);
    EXPECT_FALSE(screen.activeSelf()) << "nothing shows it until init";

    motion.init();
    engine.setTimeScale(0.0f);
    // Nine frames of 0.05 with game time standing still. The two runs together bracket the delay
    // between 0.45 and 0.55 seconds of real time.
    run(0.45);
    EXPECT_FALSE(screen.activeSelf());
    run(0.1);
    EXPECT_TRUE(screen.activeSelf()) << "the delay is not slowed by a paused game";
    engine.setTimeScale(1.0f);
    run(0.3);
    // Unfolding ends at a y scale of 1, not at the 3 the screen had before it was folded.
    EXPECT_EQ(screen.transform().localScale(), (Vec3{2, 1, 4}));
}

TEST_F(CameraMotionTest, AShakeJoltsTheObjectAndPutsItBackExactlyWhereItRested) {
    engine::GameObject& cam = engine.createObject("Camera");
    cam.transform().setPosition({0, 40, 0});
    cam.transform().setEulerAngles({90, 0, 0});
    auto& motion = cam.addComponent<ScreenMotion>();
    const Vec3 rest = cam.transform().position();

    motion.shake();
    engine.setTimeScale(0.0f);  // a paused game still shakes and settles: the shake runs in real time
    float furthest = 0.0f;
    bool leftTheGround = false;
    for (int i = 0; i < 12; ++i) {
        run(1.0 / 60.0, 1.0 / 60.0);
        const Vec3 p = cam.transform().position();
        furthest = std::max(furthest, engine::distance(p, rest));
        // The camera is pitched by 90 degrees, so its own sideways and up directions lie in x and
        // z. A change in y would mean it moved along its line of sight.
        leftTheGround = leftTheGround || std::abs(p.y - rest.y) > 1e-4f;
    }
    EXPECT_GT(furthest, 0.1f) << "the screen hardly moved";
    EXPECT_LE(furthest, ScreenMotion::kShakeAmplitude * 1.5f);
    EXPECT_FALSE(leftTheGround) << "a camera looking down shakes across the field, not toward it";
    EXPECT_TRUE(motion.isShaking());

    // The camera is off its resting place now. If this call took the current position as the place
    // to return to, the final comparison with `rest` would fail.
    motion.shake();  // a second crash while the first still shakes
    run(ScreenMotion::kShakeSeconds + 0.05);
    EXPECT_FALSE(motion.isShaking());
    EXPECT_EQ(cam.transform().position(), rest) << "back where it rested before the first shake";
}

TEST_F(CameraMotionTest, ShakesAskedForTogetherShakeAsOneAndALaterOneStartsAgain) {
    // Each case shakes one camera as `asked` says and another once, as `like` says; from then on the two
    // move alike.
    struct Shake {
        // The frame of the loop below before whose tick the shake is asked for.
        int frame;
        float amplitude;
    };
    struct Case {
        const char* name;
        std::vector<Shake> asked;
        Shake like;
    };
    const float a = ScreenMotion::kShakeAmplitude;
    // In the last case the camera shaken at frames 0 and 1 must move from frame 1 on like one
    // shaken at frame 1 alone, so the later request replaces what was left of the earlier one.
    const Case cases[] = {
        {"five in one frame", {{0, a}, {0, a}, {0, a}, {0, a}, {0, a}}, {0, a}},
        {"a stronger one in the same frame", {{0, a}, {0, 2 * a}}, {0, 2 * a}},
        {"one a frame later", {{0, a}, {1, a}}, {1, a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both in the same place, so their positions are compared to the bit.
        auto camera = [this]() -> ScreenMotion& {
            engine::GameObject& cam = engine.createObject("Camera");
            cam.transform().setPosition({0, 40, 0});
            cam.transform().setEulerAngles({90, 0, 0});
            return cam.addComponent<ScreenMotion>();
        };
        ScreenMotion& shaken = camera();
        ScreenMotion& reference = camera();
        for (int frame = 0; frame < 30; ++frame) {
            // Requests of one frame are all made before the single tick below, so nothing moves
            // between them.
            for (const Shake& s : c.asked)
                if (s.frame == frame) shaken.shake(s.amplitude);
            if (c.like.frame == frame) reference.shake(c.like.amplitude);
            run(1.0 / 60.0, 1.0 / 60.0);
            // Before its frame comes the reference camera is still at rest while the other may
            // already shake, so there is nothing to compare.
            if (frame < c.like.frame) continue;
            EXPECT_EQ(shaken.transform().position(), reference.transform().position()) << "frame " << frame;
        }
        // Thirty frames are half a second, by which time the shake has to be over.
        EXPECT_FALSE(shaken.isShaking());
        engine.destroyImmediate(&shaken.gameObject());
        engine.destroyImmediate(&reference.gameObject());
    }
}
