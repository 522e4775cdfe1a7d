// One physics step of a busy field: 1,000 moving trigger spheres (airplanes) and 100 static trigger
// boxes (zones and obstacles) over the 30 x 52 play field, everything moving every frame. And the
// teardown of a crowded field through the engine: 10,000 airplanes whose colliders all go at once. And
// level 10's crowd queued around its holding rectangle, and a level's few airplanes among its scenery.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionWorld.h"

using namespace engine;
using namespace engine::physics;

namespace {

constexpr float kHalfWidth = 15.0f;
constexpr float kHalfLength = 26.0f;
constexpr float kDt = 1.0f / 60.0f;

struct Mover {
    Vec3 position;
    Vec3 velocity;
    ProxyHandle handle;
};

class Field {
public:
    explicit Field(int spheres = 1000, int boxes = 100) {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), z(-kHalfLength, kHalfLength);
        std::uniform_real_distribution<float> half(0.3f, 1.5f), yaw(0, 360), speed(2, 5), heading(0, 2 * kPi);
        std::uint64_t key = 1;
        for (int i = 0; i < boxes; ++i) {
            Box b{{x(rng), 0, z(rng)}, {half(rng), 0.5f, half(rng)}, Quat::euler(0, yaw(rng), 0)};
            statics.push_back({key++, b, true, true, true});
            world.add(statics.back());
        }
        for (int i = 0; i < spheres; ++i) {
            float h = heading(rng);
            float s = speed(rng);
            Mover m{{x(rng), 0, z(rng)}, {std::cos(h) * s, 0, std::sin(h) * s}, {}};
            m.handle = world.add({key++, Sphere{m.position, kRadius}, true, true, false});
            movers.push_back(m);
        }
    }

    // Flies every sphere on and bounces it off the field's borders.
    void move() {
        for (Mover& m : movers) {
            m.position += m.velocity * kDt;
            if (std::fabs(m.position.x) > kHalfWidth) m.velocity.x = -std::copysign(m.velocity.x, m.position.x);
            if (std::fabs(m.position.z) > kHalfLength) m.velocity.z = -std::copysign(m.velocity.z, m.position.z);
        }
    }

    static constexpr float kRadius = 0.6f;
    CollisionWorld world;
    std::vector<Mover> movers;
    std::vector<Proxy> statics;
};

// The preferred glue: proxies stay, their shapes are updated in place.
void BM_StepUpdateInPlace(benchmark::State& state) {
    Field field;
    std::size_t changes = 0;
    for (auto _ : state) {
        field.move();
        for (const Mover& m : field.movers) field.world.setShape(m.handle, Sphere{m.position, Field::kRadius});
        const ContactChanges& c = field.world.step();
        changes += c.began.size() + c.ended.size();
        benchmark::DoNotOptimize(c.began.data());
    }
    state.counters["contacts"] = static_cast<double>(field.world.contacts().size());
    state.counters["changes/step"] =
        benchmark::Counter(static_cast<double>(changes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StepUpdateInPlace)->Unit(benchmark::kMicrosecond);

// The other glue: the proxy list is rebuilt from scratch every step.
void BM_StepRebuildList(benchmark::State& state) {
    Field field;
    for (auto _ : state) {
        field.move();
        field.world.clear();
        for (const Proxy& p : field.statics) field.world.add(p);
        std::uint64_t key = field.statics.size() + 1;
        for (const Mover& m : field.movers)
            field.world.add({key++, Sphere{m.position, Field::kRadius}, true, true, false});
        benchmark::DoNotOptimize(field.world.step().began.data());
    }
}
BENCHMARK(BM_StepRebuildList)->Unit(benchmark::kMicrosecond);

// Level 10's crowd: 1,000 airplanes queued nose to tail around the holding rectangle, each a static box
// (the airplane) and a moving trigger sphere (its body) the way the game builds them, all flying on along
// the queue, with the level's zones and borders. Most airplanes touch their neighbours: tens of thousands
// of contacts, nearly all of them kept from one step to the next.
void BM_StepQueuedCrowd(benchmark::State& state) {
    constexpr int kAirplanes = 1000;
    constexpr float kHalfX = 12.0f, kHalfZ = 18.0f;
    constexpr float kPerimeter = 4 * (kHalfX + kHalfZ);
    constexpr float kSpeed = 2.0f;
    CollisionWorld world;
    std::uint64_t key = 1;
    const Box zones[] = {{{3, -0.5f, -2.75f}, {2.5f, 0.5f, 3.75f}, Quat::identity()},
                         {{0, 0, 27.7f}, {20, 2, 2}, Quat::identity()},
                         {{0, 0, -27.7f}, {20, 2, 2}, Quat::identity()},
                         {{16.7f, 0, 0}, {2, 2, 30}, Quat::identity()},
                         {{-16.7f, 0, 0}, {2, 2, 30}, Quat::identity()}};
    for (const Box& z : zones) world.add({key++, z, true, true, true});
    // Where along the queue an airplane is: a point on the rectangle and the heading there.
    auto place = [&](float s, Vec3& at, float& yaw) {
        s = std::fmod(s, kPerimeter);
        if (s < 2 * kHalfX) {
            at = {-kHalfX + s, 0, kHalfZ};
            yaw = 90;
        } else if ((s -= 2 * kHalfX) < 2 * kHalfZ) {
            at = {kHalfX, 0, kHalfZ - s};
            yaw = 180;
        } else if ((s -= 2 * kHalfZ) < 2 * kHalfX) {
            at = {kHalfX - s, 0, -kHalfZ};
            yaw = 270;
        } else {
            at = {-kHalfX, 0, -kHalfZ + (s - 2 * kHalfX)};
            yaw = 0;
        }
    };
    struct Airplane {
        float along;
        ProxyHandle box, body;
    };
    std::vector<Airplane> airplanes;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> along(0, kPerimeter);
    for (int i = 0; i < kAirplanes; ++i) {
        Airplane a{along(rng), world.add({key++, Sphere{}, false, true, true}),
                   world.add({key++, Sphere{}, true, true, false})};
        airplanes.push_back(a);
    }
    auto fly = [&](float dt) {
        for (Airplane& a : airplanes) {
            a.along += kSpeed * dt;
            Vec3 at;
            float yaw = 0;
            place(a.along, at, yaw);
            world.setShape(a.box, worldBox({}, {1.6f, 1.6f, 1.6f}, at, Quat::euler(0, yaw, 0), {1, 1, 1}));
            world.setShape(a.body, Sphere{at, 0.5f});
        }
    };
    fly(0);
    world.step();
    std::size_t changes = 0;
    for (auto _ : state) {
        fly(kDt);
        const ContactChanges& c = world.step();
        changes += c.began.size() + c.ended.size();
        benchmark::DoNotOptimize(c.began.data());
    }
    state.counters["contacts"] = static_cast<double>(world.contacts().size());
    state.counters["changes/step"] =
        benchmark::Counter(static_cast<double>(changes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StepQueuedCrowd)->Unit(benchmark::kMicrosecond);

// A level as the autopilot plays it: the scenery's two dozen zones, obstacles and borders, and a dozen
// airplanes in the air, each a static box (the airplane) and a moving trigger sphere (its body). Few
// movers, so what a step costs whatever moves shows here.
void BM_StepSmallField(benchmark::State& state) {
    constexpr int kScenery = 24;
    constexpr int kAirplanes = 12;
    CollisionWorld world;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), z(-kHalfLength, kHalfLength);
    std::uniform_real_distribution<float> half(0.5f, 3.0f), yaw(0, 360), speed(1, 3), heading(0, 2 * kPi);
    std::uint64_t key = 1;
    const Box borders[] = {{{0, 0, kHalfLength + 2}, {20, 2, 2}, Quat::identity()},
                           {{0, 0, -kHalfLength - 2}, {20, 2, 2}, Quat::identity()},
                           {{kHalfWidth + 2, 0, 0}, {2, 2, 30}, Quat::identity()},
                           {{-kHalfWidth - 2, 0, 0}, {2, 2, 30}, Quat::identity()}};
    for (const Box& b : borders) world.add({key++, b, true, true, true});
    for (int i = 4; i < kScenery; ++i)
        world.add({key++, Box{{x(rng), 0, z(rng)}, {half(rng), 0.5f, half(rng)}, Quat::euler(0, yaw(rng), 0)}, true,
                   true, true});
    struct Airplane {
        Vec3 position;
        Vec3 velocity;
        float yaw;
        ProxyHandle box, body;
    };
    std::vector<Airplane> airplanes;
    for (int i = 0; i < kAirplanes; ++i) {
        const float h = heading(rng);
        const float s = speed(rng);
        Airplane a{{x(rng), 0, z(rng)},
                   {std::cos(h) * s, 0, std::sin(h) * s},
                   h * 180 / kPi,
                   world.add({key++, Sphere{}, false, true, true}),
                   world.add({key++, Sphere{}, true, true, false})};
        airplanes.push_back(a);
    }
    auto fly = [&] {
        for (Airplane& a : airplanes) {
            a.position += a.velocity * kDt;
            if (std::fabs(a.position.x) > kHalfWidth) a.velocity.x = -std::copysign(a.velocity.x, a.position.x);
            if (std::fabs(a.position.z) > kHalfLength) a.velocity.z = -std::copysign(a.velocity.z, a.position.z);
            world.setShape(a.box, worldBox({}, {1.6f, 1.6f, 1.6f}, a.position, Quat::euler(0, a.yaw, 0), {1, 1, 1}));
            world.setShape(a.body, Sphere{a.position, 0.5f});
        }
    };
    fly();
    world.step();
    for (auto _ : state) {
        fly();
        benchmark::DoNotOptimize(world.step().began.data());
    }
    state.counters["contacts"] = static_cast<double>(world.contacts().size());
}
BENCHMARK(BM_StepSmallField)->Unit(benchmark::kMicrosecond);

// The path-drawing ray: straight down from the camera at a random screen point.
void BM_RaycastDown(benchmark::State& state) {
    Field field;
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> x(-kHalfWidth, kHalfWidth), z(-kHalfLength, kHalfLength);
    for (auto _ : state) {
        benchmark::DoNotOptimize(field.world.raycast({x(rng), 30, z(rng)}, {0, -1, 0}));
    }
}
BENCHMARK(BM_RaycastDown)->Unit(benchmark::kMicrosecond);

// 10,000 airplanes built like the game's (a static box on the airplane, a trigger sphere and a kinematic
// body on its child), a metre apart on a 100 x 100 grid so that each touches its neighbours (about
// 110,000 contacts), all under one parent. The measured part is destroying that parent: every collider
// leaves the physics system and every survivor of a contact hears the exit.
void BM_TearDown10kAirplanes(benchmark::State& state) {
    constexpr int kSide = 100;
    const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "kestrel-bench-physics";
    std::size_t contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Engine engine(EngineOptions{KESTREL_RESOURCE_DIR, dataDir});
            GameObject& field = engine.createObject("Airplanes");
            for (int i = 0; i < kSide * kSide; ++i) {
                GameObject& plane = engine.createObject("Airplane", &field);
                plane.transform().setPosition(
                    {static_cast<float>(i % kSide) - kSide / 2.0f, 0.0f, static_cast<float>(i / kSide) - kSide / 2.0f});
                plane.addComponent<BoxCollider>().size = {1.6f, 1.6f, 1.6f};
                GameObject& body = engine.createObject("Body", &plane);
                auto& sphere = body.addComponent<SphereCollider>();
                sphere.radius = 0.5f;
                sphere.isTrigger = true;
                body.addComponent<Rigidbody>().setKinematic(true);
            }
            engine.tick(1.0 / 60.0);
            contacts = engine.physics().world().contacts().size();
            state.ResumeTiming();
            engine.destroyImmediate(&field);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["contacts"] = static_cast<double>(contacts);
}
BENCHMARK(BM_TearDown10kAirplanes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
