#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/ParticleClock.h"
#include "engine/render/ParticleEffect.h"

using namespace engine;

namespace {

// Frame lengths that change now and then, so that the clocks gather more than one kind of frame.
double frameLength(int frame) {
    static const double lengths[] = {1.0 / 60.0, 1.0 / 60.0, 1.0 / 30.0, 1.0 / 60.0, 0.02, 1.0 / 45.0};
    return lengths[(frame / 3) % 6];
}

// Notes in a shared log when its object goes.
class GoneLog : public Component {
public:
    std::vector<std::string>* log = nullptr;

protected:
    void onDestroy() override {
        if (log) log->push_back(gameObject().name());
    }
};

// Runs `act` in its update of frame `atFrame`: a component with an update of its own among the bursts.
class FrameAction : public Component {
public:
    int atFrame = -1;
    std::function<void()> act;

protected:
    void update() override {
        if (++frames_ == atFrame && act) act();
    }

private:
    int frames_ = 0;
};

// A particle as a reader sees it, in terms of its burst's first particles: its age, how far it went and how
// much of its speed it kept. The same frames give the same figures whatever the generator's seed, which
// comes from the object's identifier and so differs between two runs in one process.
struct Moved {
    float age;
    float travelled;
    float kept;
};

struct Seen {
    std::vector<std::string> gone;        // objects in the order they went
    std::vector<std::vector<int>> alive;  // per frame, per burst: 1 while it is there
    std::vector<std::vector<int>> playing;
    std::vector<ParticleEffect::Particle> first;  // the middle burst's particles as it was played
    std::vector<std::vector<Moved>> at;           // what the readers saw of it, in order
};

// Three bursts played in one frame, with frame actions before, between and after them in the update order;
// `meddle` is what the actions (or the test between frames) do to the middle burst.
struct Meddling {
    const char* name;
    int frame;
    // Between frames when false; in the update of the action before the bursts (its place not yet
    // reached) or after them when true.
    bool inPass;
    bool before;
    std::function<void(ParticleEffect&, Seen&)> meddle;
};

constexpr float kLifetime = 0.45f;

// The frame in whose update a burst played before the first frame is over.
int lastFrame() {
    int frame = 0;
    for (float age = 0.0f; age < kLifetime;) age += static_cast<float>(frameLength(++frame));
    return frame;
}

Seen playBursts(bool shared, const Meddling& m) {
    Seen seen;
    Engine engine;
    std::vector<ParticleEffect*> bursts;
    std::vector<Ref<GameObject>> objects;
    auto action = [&](const char* name) -> FrameAction& {
        GameObject& g = engine.createObject(name);
        g.addComponent<GoneLog>().log = &seen.gone;
        auto& a = g.addComponent<FrameAction>();
        // Goes in the frame the bursts do: its destroy comes between theirs.
        a.atFrame = lastFrame();
        a.act = [&engine, &g] { engine.destroy(&g); };
        objects.emplace_back(&g);
        // Its place in the update order comes with the object, before or after the bursts.
        return g.addComponent<FrameAction>();
    };
    FrameAction& first = action("first");
    for (int i = 0; i < 3; ++i) {
        GameObject& g = engine.createObject("burst" + std::to_string(i));
        g.transform().setPosition({static_cast<float>(i), 0.0f, 1.0f});
        g.addComponent<GoneLog>().log = &seen.gone;
        auto& fx = g.addComponent<ParticleEffect>();
        fx.count = 6;
        fx.lifetime = kLifetime;
        fx.drag = 2.0f;
        fx.destroyWhenDone = true;
        fx.sharedClock = shared;
        fx.play();
        if (i == 1) seen.first = fx.particles();  // worked out as they would be anyway: no frame has passed
        bursts.push_back(&fx);
        objects.emplace_back(&g);
        if (i == 0) action("between");
    }
    FrameAction& last = action("last");
    ParticleEffect& middle = *bursts[1];
    Ref<ParticleEffect> middleRef = &middle;
    if (m.inPass) {
        FrameAction& meddler = m.before ? first : last;
        meddler.atFrame = m.frame;
        meddler.act = [&, middleRef] {
            if (ParticleEffect* fx = middleRef.get()) m.meddle(*fx, seen);
        };
    }
    for (int frame = 1; frame <= 40; ++frame) {
        if (!m.inPass && frame == m.frame)
            if (ParticleEffect* fx = middleRef.get()) m.meddle(*fx, seen);
        engine.tick(frameLength(frame));
        std::vector<int> alive, playing;
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            const GameObject* g = nullptr;
            for (const Ref<GameObject>& o : objects)
                if (o && o->name() == "burst" + std::to_string(i)) g = o.get();
            alive.push_back(g ? 1 : 0);
            const ParticleEffect* fx = g ? g->getComponent<ParticleEffect>() : nullptr;
            playing.push_back(fx && fx->isPlaying() ? 1 : 0);
        }
        seen.alive.push_back(alive);
        seen.playing.push_back(playing);
    }
    return seen;
}

void expectSame(const Seen& shared, const Seen& alone) {
    EXPECT_EQ(shared.gone, alone.gone) << "the order the objects went in";
    EXPECT_EQ(shared.alive, alone.alive);
    EXPECT_EQ(shared.playing, alone.playing);
    ASSERT_EQ(shared.at.size(), alone.at.size());
    for (std::size_t r = 0; r < shared.at.size(); ++r) {
        ASSERT_EQ(shared.at[r].size(), alone.at[r].size()) << "read " << r;
        for (std::size_t i = 0; i < shared.at[r].size(); ++i) {
            const Moved& a = shared.at[r][i];
            const Moved& b = alone.at[r][i];
            EXPECT_EQ(a.age, b.age) << "read " << r << " particle " << i;
            EXPECT_NEAR(a.travelled, b.travelled, 1e-5f) << "read " << r << " particle " << i;
            EXPECT_NEAR(a.kept, b.kept, 1e-5f) << "read " << r << " particle " << i;
        }
    }
}

void look(ParticleEffect& fx, Seen& seen) {
    std::vector<Moved> moved;
    const std::vector<ParticleEffect::Particle>& now = fx.particles();
    for (std::size_t i = 0; i < now.size() && i < seen.first.size(); ++i) {
        const ParticleEffect::Particle& p = now[i];
        const ParticleEffect::Particle& f = seen.first[i];
        moved.push_back({p.age, (p.position.x - f.position.x) / f.velocity.x, p.velocity.x / f.velocity.x});
    }
    seen.at.push_back(moved);
}

}  // namespace

// Bursts on a shared clock are, to whoever looks, bursts that age on their own: the same particles to the
// bit, the same frames alive and playing, and their objects go in the same order among the others that go
// in that frame, whatever is done to one of them, between frames or by a component's update before or
// after its place in the update pass.
TEST(ParticleClockTest, ABurstOnASharedClockIsTheBurstOnItsOwn) {
    auto disableFor = [](int frames) {
        return [frames](ParticleEffect& fx, Seen& seen) {
            fx.setEnabled(false);
            auto& back = fx.gameObject().addComponent<FrameAction>();
            back.atFrame = frames;
            back.act = [&fx, &seen] {
                fx.setEnabled(true);
                look(fx, seen);
            };
        };
    };
    const Meddling cases[] = {
        {"left alone", -1, false, false, [](ParticleEffect&, Seen&) {}},
        {"looked at between frames", 10, false, false, look},
        {"looked at before its place", 10, true, true, look},
        {"looked at after its place", 10, true, false, look},
        {"looked at in its last frame, before its place", lastFrame(), true, true, look},
        {"disabled for a while", 8, false, false, disableFor(4)},
        {"disabled before its place", 8, true, true, disableFor(4)},
        {"disabled after its place", 8, true, false, disableFor(4)},
        {"its object switched off and on", 6, false, false,
         [](ParticleEffect& fx, Seen& seen) {
             fx.gameObject().setActive(false);
             fx.gameObject().setActive(true);
             look(fx, seen);
         }},
        {"stopped", 12, true, true, [](ParticleEffect& fx, Seen&) { fx.stop(); }},
        {"played again before its place", 12, true, true, [](ParticleEffect& fx, Seen&) { fx.play(); }},
        {"played again after its place", 12, true, false, [](ParticleEffect& fx, Seen&) { fx.play(); }},
        {"played again between frames", 12, false, false, [](ParticleEffect& fx, Seen&) { fx.play(); }},
        {"destroyed", 9, true, true, [](ParticleEffect& fx, Seen&) { Engine::current().destroy(&fx.gameObject()); }},
        {"its object destroyed at once", 9, false, false,
         [](ParticleEffect& fx, Seen&) { Engine::current().destroyImmediate(&fx.gameObject()); }},
    };
    for (const Meddling& m : cases) {
        SCOPED_TRACE(m.name);
        const Seen alone = playBursts(false, m);
        const Seen shared = playBursts(true, m);
        ASSERT_EQ(alone.gone.size(), 6u) << "every object went";
        expectSame(shared, alone);
    }
}

// The bursts played in one frame with the same lifetime and drag age on one clock, outside the update
// pass; another lifetime or another frame is another clock. Once over, they and their clocks are gone.
TEST(ParticleClockTest, BurstsPlayedInOneFrameShareOneClock) {
    Engine engine;
    std::vector<Ref<GameObject>> objects;
    auto burst = [&](float lifetime, bool shared) {
        GameObject& g = engine.createObject("Burst");
        auto& fx = g.addComponent<ParticleEffect>();
        fx.lifetime = lifetime;
        fx.destroyWhenDone = true;
        fx.sharedClock = shared;
        fx.play();
        objects.emplace_back(&g);
    };
    for (int i = 0; i < 40; ++i) burst(0.5f, true);
    burst(0.25f, true);
    burst(0.5f, false);
    engine.tick(1.0 / 60.0);
    EXPECT_EQ(engine.particleClock().clockCount(), 2u);
    EXPECT_EQ(engine.particleClock().memberCount(), 41u);
    for (int i = 0; i < 10; ++i) burst(0.5f, true);
    engine.tick(1.0 / 60.0);
    EXPECT_EQ(engine.particleClock().clockCount(), 3u);
    EXPECT_EQ(engine.particleClock().memberCount(), 51u);
    for (int i = 0; i < 40; ++i) engine.tick(1.0 / 60.0);
    EXPECT_EQ(engine.particleClock().clockCount(), 0u);
    EXPECT_EQ(engine.particleClock().memberCount(), 0u);
    for (const Ref<GameObject>& o : objects) EXPECT_FALSE(o) << "every burst took its object with it";
}
