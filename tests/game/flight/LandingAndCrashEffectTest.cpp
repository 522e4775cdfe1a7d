// What a landing and a crash look like: the stand-in that rolls along the runway and the "+1" when an
// airplane is removed at the landing point, and the big burst and screen shake of a crash. Neither
// changes when anything is removed, sent or counted.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/ParticleClock.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flight/CrashEffect.h"
#include "game/flight/FlightFieldHarness.h"
#include "game/flight/LandingRoll.h"
#include "game/flight/RisingMark.h"
#include "game/flight/ScreenMotion.h"

using engine::Vec3;
using flighttest::FlightField;

namespace {

// The test field's landing zone is centred at z = -18 with its landing point at z = -20, on x = 0: the
// way in runs toward -z.
class LandingAndCrashEffectTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. That matters because the helpers
    // dereference what they look up in the scene without a check.
    void SetUp() override { ASSERT_TRUE(field.loaded); }

    // Runs one frame before each check and returns that frame's number, counted from 1, or nullopt
    // when `limit` frames pass without success. A condition that already holds on entry still
    // costs a frame. A limit of 60 * 10 is ten seconds of virtual time.
    template <class Done>
    std::optional<int> runUntil(Done done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            field.frames(1);
            if (done()) return i;
        }
        return std::nullopt;
    }
    // Looks at direct children only and passes over those already marked for destruction, so null
    // means nothing live has that name. If several match, the first child is returned.
    engine::GameObject* underAirplanes(const char* name) const {
        for (const auto& child : field.engine.find("Airplanes")->children())
            if (child->name() == name && !child->isDestroyRequested()) return child.get();
        return nullptr;
    }

    FlightField field;
};

TEST_F(LandingAndCrashEffectTest, ALandedAirplaneGoesAtOnceAndItsStandInRollsOnAlongTheCentreLine) {
    // Off the centre line by a metre, straight down into the landing zone.
    engine::GameObject& plane = field.spawn({1, 0, -10}, {1, 0, -30});
    // The Ref turns false once the airplane is destroyed, which is what the wait below watches
    // for. `plane` itself must not be used after that.
    engine::Ref<engine::GameObject> ref = &plane;
    const std::optional<int> removed = runUntil([&] { return !ref; }, 60 * 10);
    ASSERT_TRUE(removed) << "the airplane never reached the landing point";
    EXPECT_EQ(field.heroDie, 1);

    engine::GameObject* roll = underAirplanes(LandingRoll::kObjectName);
    ASSERT_NE(roll, nullptr) << "no stand-in in the frame the airplane went";
    engine::GameObject* mark = underAirplanes(LandingRoll::kMarkObjectName);
    ASSERT_NE(mark, nullptr) << "no +1";
    EXPECT_EQ(roll->getComponent<engine::SpriteRenderer>()->sprite, "art/planes/airplane1");
    std::vector<engine::Collider*> colliders;
    roll->getComponentsInChildren(colliders, true);
    mark->getComponentsInChildren(colliders, true);
    EXPECT_TRUE(colliders.empty()) << "the show takes no part in collisions";
    EXPECT_EQ(roll->getComponent<PathMover>(), nullptr);

    // Either object can go during a frame, so from here on both are reached through Refs.
    engine::Ref<engine::GameObject> rollRef = roll, markRef = mark;
    const Vec3 start = roll->transform().position();
    const float markStart = mark->transform().position().z;
    // The huge first `lastStep` lets the first step pass the slowing check, as it has no earlier
    // step to compare with.
    float lastZ = start.z, lastStep = 1e9f;
    for (int frame = 0; frame < 50 && rollRef; ++frame) {
        field.frames(1);
        if (!rollRef) break;
        const float z = rollRef->transform().position().z;
        EXPECT_LT(z, lastZ + 1e-5f) << "it rolls on the way it came in";
        EXPECT_LE(lastZ - z, lastStep + 1e-4f) << "and only slows down";
        lastStep = lastZ - z;
        lastZ = z;
    }
    ASSERT_TRUE(rollRef);
    EXPECT_NEAR(rollRef->transform().position().x, 0.0f, 1e-3f) << "it has settled onto the centre line";
    // A speed falling evenly from kSpeed to zero over kSeconds covers half of kSpeed * kSeconds,
    // which is the upper bound here.
    EXPECT_LT(start.z - lastZ, PathMover::kSpeed * LandingRoll::kSeconds * 0.5f + 1e-3f);
    EXPECT_GT(start.z - lastZ, 1.0f);
    EXPECT_LT(rollRef->transform().localScale().x, 0.7f) << "it shrinks as it touches down";
    EXPECT_GT(markRef->transform().position().z, markStart + 1.0f) << "the +1 rises up the screen";

    field.frames(20);
    EXPECT_FALSE(rollRef) << "the stand-in is gone after about a second";
    field.frames(10);
    EXPECT_FALSE(markRef);
    EXPECT_EQ(field.heroDie, 1) << "the landing was counted once, at its acceptance";
    EXPECT_EQ(field.planeCrash, 0);
}

// A body that is no longer kinematic marks the airplane as crashing. For such an airplane `play`
// returns null and leaves nothing under "Airplanes".
TEST_F(LandingAndCrashEffectTest, ACrashingAirplaneGetsNoRoll) {
    engine::GameObject& plane = field.spawn({0, 0, 0}, {0, 0, 5});
    field.frames(1);
    FlightField::airplane(plane).getComponent<engine::Rigidbody>()->setKinematic(false);
    EXPECT_EQ(LandingRoll::play(plane), nullptr);
    EXPECT_EQ(underAirplanes(LandingRoll::kObjectName), nullptr);
}

TEST_F(LandingAndCrashEffectTest, ACrashBurstsBigAndShakesTheScreenWhichSettlesBack) {
    // The shake needs this component on the camera before the crash, and `rest` has to be read
    // before anything moves the camera.
    auto& screen = field.engine.find("Main Camera")->addComponent<ScreenMotion>();
    const Vec3 rest = field.engine.find("Main Camera")->transform().position();
    // The obstacle spans x 7..9, z 7..9.
    engine::GameObject& plane = field.spawn({0, 0, 8}, {13, 0, 8});
    const engine::ParticleEffect& own = *FlightField::airplane(plane).particleSystemBoom;
    ASSERT_TRUE(runUntil([&] { return own.timesPlayed() > 0; }, 60 * 3));

    engine::GameObject* burst = underAirplanes(CrashEffect::kObjectName);
    ASSERT_NE(burst, nullptr) << "no burst of its own at the crash";
    const auto* particles = burst->getComponent<engine::ParticleEffect>();
    ASSERT_NE(particles, nullptr);
    EXPECT_TRUE(particles->isPlaying());
    EXPECT_GE(particles->count, own.count * 2) << "a bigger burst than the airplane's own";
    EXPECT_GT(particles->size, own.size);
    // The airplane flies along +x with a trigger reaching 0.5 from its centre, so it meets the
    // obstacle's face at x = 7 when its centre is at 7 - 0.5 = 6.5.
    EXPECT_LT(std::hypot(burst->transform().position().x - 6.5f, burst->transform().position().z - 8.0f), 0.6f)
        << "where the airplane was hit";
    EXPECT_TRUE(screen.isShaking());

    field.frames(2);
    EXPECT_EQ(field.engine.particleClock().memberCount(), 1u) << "the burst ages on the clock of its frame's bursts";
    EXPECT_NE(field.engine.find("Main Camera")->transform().position(), rest) << "the screen shakes";
    // The cast drops any fraction of a frame, and the two extra frames make up for it.
    field.frames(static_cast<int>(ScreenMotion::kShakeSeconds * 60) + 2);
    EXPECT_EQ(field.engine.find("Main Camera")->transform().position(), rest) << "and settles back";

    engine::Ref<engine::GameObject> burstRef = burst;
    field.frames(static_cast<int>(CrashEffect::kLifetime * 60) + 5);
    EXPECT_FALSE(burstRef) << "the burst goes when its particles are gone";
    EXPECT_EQ(field.planeCrash, 1) << "one crash sent, as before";
}

}  // namespace
