// One engine frame with 1,000 moving sphere triggers and 100 static box triggers on the play field.
// Target: well under 1 ms per frame (the 60 Hz budget is 16.7 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"

namespace {

// Keeps a body inside the field by turning it back at the edges.
class Bouncer : public engine::Component {
protected:
    // Needs a Rigidbody on the same object; the setup below adds it before this component.
    void update() override {
        engine::Rigidbody* body = getComponent<engine::Rigidbody>();
        engine::Vec3 p = transform().position();
        engine::Vec3 v = body->velocity();
        // Turns only a body that is still heading outward. At x = 15.05 with v.x = 3 the speed
        // becomes -3; if the next frame still finds it past 15, the sign test leaves it alone
        // instead of flipping it back out.
        if ((p.x < -15 && v.x < 0) || (p.x > 15 && v.x > 0)) v.x = -v.x;
        if ((p.z < -26 && v.z < 0) || (p.z > 26 && v.z > 0)) v.z = -v.z;
        body->setVelocity(v);
    }
};

// Gives each box a listener, so delivering trigger events is part of the frame's cost.
class Counter : public engine::Component {
public:
    long contacts = 0;

protected:
    void onTriggerEnter(engine::Collider&) override { ++contacts; }
};

void BM_EngineFrame(benchmark::State& state) {
    engine::EngineOptions options;
    options.dataDirectory = std::filesystem::temp_directory_path() / "kestrel-bench";
    engine::Engine engine(options);
    // The fixed seed repeats the same layout and speeds from run to run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-15, 15), z(-26, 26), speed(-4, 4);
    long* total = nullptr;
    for (int i = 0; i < 100; ++i) {
        engine::GameObject& g = engine.createObject("Box");
        g.transform().setPosition({x(rng), 0, z(rng)});
        // Reuses the x range for a yaw: -15 to 15 times 12 gives -180 to 180 degrees.
        g.transform().setEulerAngles({0, x(rng) * 12.0f, 0});
        auto& box = g.addComponent<engine::BoxCollider>();
        box.size = {1.5f, 1, 1.5f};
        box.isTrigger = true;
        total = &g.addComponent<Counter>().contacts;
    }
    for (int i = 0; i < 1000; ++i) {
        engine::GameObject& g = engine.createObject("Plane");
        g.transform().setPosition({x(rng), 0, z(rng)});
        g.addComponent<engine::SphereCollider>().isTrigger = true;
        g.addComponent<engine::Rigidbody>().setVelocity({speed(rng), 0, speed(rng)});
        g.addComponent<Bouncer>();
    }
    // An untimed first tick keeps first-frame work out of the measurement.
    engine.tick(1.0 / 60.0);
    for (auto _ : state) engine.tick(1.0 / 60.0);
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
