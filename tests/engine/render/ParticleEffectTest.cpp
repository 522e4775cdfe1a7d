#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/render/ParticleEffect.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class ParticleEffectTest : public ::testing::Test {
protected:
    ParticleEffect& burst(const Vec3& at) {
        GameObject& g = engine.createObject("Burst");
        g.transform().setPosition(at);
        auto& fx = g.addComponent<ParticleEffect>();
        fx.count = 12;
        fx.lifetime = 1.5f;
        fx.speed = 6.0f;
        fx.drag = 2.0f;
        fx.play();
        return fx;
    }
    Engine engine;
};

// Where a particle thrown from `origin` at `v0` is after `frames` frames of kFrame with `drag`.
Vec3 expectedAt(const Vec3& origin, const Vec3& v0, int frames, float drag) {
    const float dt = static_cast<float>(kFrame);
    const float slow = 1.0f - drag * dt;
    float travelled = 0.0f, speedFactor = 1.0f;
    for (int k = 0; k < frames; ++k) {
        travelled += speedFactor * dt;
        speedFactor *= slow;
    }
    return origin + v0 * travelled;
}

}  // namespace

// Read every frame (as a window draws) or only now and then (no window): the particles are in the same
// places, move with the drag, and all go at the end of their lifetime.
TEST_F(ParticleEffectTest, ParticlesAreWhereTheFramesPutThemHoweverSeldomTheyAreRead) {
    const Vec3 origin{2.0f, 0.0f, -3.0f};
    ParticleEffect& watched = burst(origin);
    ParticleEffect& unwatched = burst(origin);
    const std::vector<ParticleEffect::Particle> startWatched = watched.particles();
    const std::vector<ParticleEffect::Particle> startUnwatched = unwatched.particles();
    ASSERT_EQ(startWatched.size(), 12u);
    ASSERT_EQ(startUnwatched.size(), 12u);
    engine.tick(kFrame);  // the first frame starts the components; the clock starts with it
    const float firstDt = engine.time().deltaTime;

    int frames = firstDt > 0.0f ? 1 : 0;
    for (int checkAt : {3, 40, 80}) {  // before, past and well past a batch of gathered frames
        while (frames < checkAt) {
            engine.tick(kFrame);
            (void)watched.particles();
            ++frames;
        }
        ASSERT_TRUE(unwatched.isPlaying()) << "frame " << frames;
        const std::vector<ParticleEffect::Particle>& a = watched.particles();
        const std::vector<ParticleEffect::Particle>& b = unwatched.particles();
        ASSERT_EQ(a.size(), startWatched.size());
        ASSERT_EQ(b.size(), startUnwatched.size());
        for (std::size_t i = 0; i < b.size(); ++i) {
            const Vec3 want = expectedAt(origin, startUnwatched[i].velocity, frames, unwatched.drag);
            EXPECT_NEAR(b[i].position.x, want.x, 1e-3f) << "frame " << frames << " particle " << i;
            EXPECT_NEAR(b[i].position.z, want.z, 1e-3f) << "frame " << frames << " particle " << i;
            EXPECT_NEAR(b[i].age, static_cast<float>(frames * kFrame), 1e-4f);
            const Vec3 wantA = expectedAt(origin, startWatched[i].velocity, frames, watched.drag);
            EXPECT_NEAR(a[i].position.x, wantA.x, 1e-3f) << "frame " << frames << " particle " << i;
            EXPECT_NEAR(a[i].position.z, wantA.z, 1e-3f) << "frame " << frames << " particle " << i;
        }
    }
    while (frames < 95) {  // 1.5 s of lifetime is 90 frames
        engine.tick(kFrame);
        ++frames;
    }
    EXPECT_FALSE(unwatched.isPlaying());
    EXPECT_TRUE(unwatched.particles().empty());
    EXPECT_FALSE(watched.isPlaying());
}

// Playing again throws a fresh burst from where the object is now, whatever frames were still to move.
TEST_F(ParticleEffectTest, PlayingAgainStartsOverFromTheObject) {
    ParticleEffect& fx = burst({0, 0, 0});
    for (int i = 0; i < 10; ++i) engine.tick(kFrame);
    fx.transform().setPosition({5.0f, 0.0f, 5.0f});
    fx.play();
    for (const ParticleEffect::Particle& p : fx.particles()) {
        EXPECT_EQ(p.age, 0.0f);
        EXPECT_FLOAT_EQ(p.position.x, 5.0f);
        EXPECT_FLOAT_EQ(p.position.z, 5.0f);
    }
    EXPECT_EQ(fx.timesPlayed(), 2);
}

// A burst that is an object of its own takes its object with it in the frame its particles are gone, and
// one never played goes at once; without being asked, the object stays.
TEST_F(ParticleEffectTest, ABurstAskedToTakesItsObjectWithItWhenItIsOver) {
    struct Case {
        const char* name;
        bool destroyWhenDone;
        bool played;
        int framesAlive;  // -1: stays
    };
    // The frames a burst lives through: its age, summed up frame by frame, stays below its lifetime.
    int lived = 0;
    for (float age = static_cast<float>(kFrame); age < 1.5f; age += static_cast<float>(kFrame)) ++lived;
    const Case cases[] = {{"played", true, true, lived}, {"stopped", true, false, 0}, {"not asked", false, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEffect& fx = burst({0, 0, 0});
        fx.destroyWhenDone = c.destroyWhenDone;
        if (!c.played) fx.stop();
        Ref<GameObject> object = &fx.gameObject();
        int alive = 0;
        while (alive < 200) {
            engine.tick(kFrame);
            if (!object) break;
            ++alive;
        }
        EXPECT_EQ(alive, c.framesAlive < 0 ? 200 : c.framesAlive);
        if (object) engine.destroyImmediate(object.get());
    }
}

// A burst's count comes from a file; one that no burst could hold must not take the memory with it.
TEST(ParticleEffectCount, ACountOutsideZeroToTheLimitIsRefusedAndKeepsTheDefault) {
    Engine engine;
    for (const char* count : {"2000000000", "-5", "1001"}) {
        SCOPED_TRACE(count);
        ScopedLogCapture capture;
        GameObject* made = engine.instantiateJson(
            nlohmann::json::parse(std::string(R"({"object": {"name": "Burst", "components": [{"type": "ParticleEffect",
                "playOnAwake": true, "count": )") +
                                  count + "}]}}"),
            "prefabs/Burst");
        ASSERT_NE(made, nullptr);
        const ParticleEffect* effect = made->getComponent<ParticleEffect>();
        EXPECT_EQ(effect->count, 24);
        EXPECT_EQ(effect->particles().size(), 24u);
        EXPECT_TRUE(capture->contains(std::string("field 'count': expected 0 to 1000 particles, not ")));
        engine.destroyImmediate(made);
    }
}

TEST(ParticleEffectCount, ACountWithinTheLimitIsTaken) {
    Engine engine;
    GameObject* made = engine.instantiateJson(nlohmann::json::parse(R"({"object": {"name": "Burst", "components": [
        {"type": "ParticleEffect", "playOnAwake": true, "count": 1000}]}})"),
                                              "prefabs/Burst");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getComponent<ParticleEffect>()->particles().size(), 1000u);
}

// Frames of changing length, in runs of alike ones and with more kinds than are gathered at a time: a burst
// read every frame and one read only at the end are both exactly where moving the particles frame by frame
// puts them, to the bit.
TEST_F(ParticleEffectTest, UnevenFramesReplayToTheBitHoweverSeldomTheyAreRead) {
    const Vec3 origin{-1.0f, 0.0f, 4.0f};
    ParticleEffect& watched = burst(origin);
    ParticleEffect& unwatched = burst(origin);
    watched.lifetime = unwatched.lifetime = 100.0f;
    std::vector<ParticleEffect::Particle> wantWatched = watched.particles();
    std::vector<ParticleEffect::Particle> wantUnwatched = unwatched.particles();
    auto move = [](std::vector<ParticleEffect::Particle>& particles, float dt, float drag) {
        const float slow = std::max(0.0f, 1.0f - drag * dt);
        for (ParticleEffect::Particle& p : particles) {
            p.age += dt;
            p.position += p.velocity * dt;
            p.velocity *= slow;
        }
    };
    const double lengths[] = {1.0 / 60.0, 1.0 / 30.0, 1.0 / 45.0, 0.02, 1.0 / 50.0, 1.0 / 61.0};
    int frames = 0;
    for (int run = 0; run < 60; ++run) {
        for (int k = 0; k < 1 + run % 3; ++k) {
            engine.tick(lengths[(run * 5 + run / 6) % 6]);
            const float dt = engine.time().deltaTime;
            if (dt > 0.0f) {
                move(wantWatched, dt, watched.drag);
                move(wantUnwatched, dt, unwatched.drag);
            }
            (void)watched.particles();
            ++frames;
        }
    }
    ASSERT_GT(frames, 100);
    for (auto [got, want] :
         {std::pair{&watched.particles(), &wantWatched}, std::pair{&unwatched.particles(), &wantUnwatched}}) {
        ASSERT_EQ(got->size(), want->size());
        for (std::size_t i = 0; i < got->size(); ++i) {
            EXPECT_EQ((*got)[i].position.x, (*want)[i].position.x) << "particle " << i;
            EXPECT_EQ((*got)[i].position.z, (*want)[i].position.z) << "particle " << i;
            EXPECT_EQ((*got)[i].velocity.x, (*want)[i].velocity.x) << "particle " << i;
            EXPECT_EQ((*got)[i].age, (*want)[i].age) << "particle " << i;
        }
    }
    EXPECT_NE(unwatched.particles()[0].position.x, origin.x) << "the particles moved";
}

// Each burst of an effect is thrown from where its generator left off: the second burst is the same
// whether or not anyone looked at the first.
TEST_F(ParticleEffectTest, TheNextBurstIsTheSameWhetherOrNotTheLastOneWasSeen) {
    ParticleEffect& seen = burst({1, 0, 2});
    const std::uint32_t index = seen.objectId().index;  // the generator's seed comes from it
    const std::vector<ParticleEffect::Particle> first = seen.particles();
    seen.play();
    const std::vector<ParticleEffect::Particle> second = seen.particles();
    ASSERT_EQ(second.size(), 12u);
    EXPECT_NE(second[0].velocity.x, first[0].velocity.x) << "the generator went on";
    engine.destroyImmediate(&seen.gameObject());

    // The freed identifiers are taken again, so this effect starts from the same seed.
    ParticleEffect& unseen = burst({1, 0, 2});
    ASSERT_EQ(unseen.objectId().index, index);
    unseen.play();
    const std::vector<ParticleEffect::Particle>& again = unseen.particles();
    ASSERT_EQ(again.size(), second.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].velocity.x, second[i].velocity.x) << "particle " << i;
        EXPECT_EQ(again[i].velocity.y, second[i].velocity.y) << "particle " << i;
        EXPECT_EQ(again[i].velocity.z, second[i].velocity.z) << "particle " << i;
        EXPECT_EQ(again[i].size, second[i].size) << "particle " << i;
    }
}
