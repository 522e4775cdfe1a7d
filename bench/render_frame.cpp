// One rendered frame of a busy field at 540 x 960 on the offscreen software renderer: the test field's
// scenery with extra obstacles, twenty airplanes of the three kinds with their drawn paths, two
// explosions, a sky picture and a HUD with texts and icons. Target: under 2.5 ms per frame (release build).
//
// Set KESTREL_BENCH_FRAME=<file.png> to also write a frame of the field, to look at.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/io/Resources.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PathLine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "frontend/SdlRenderer.h"
#include "game/GameSetup.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// The level controller is not part of this picture; the scene's reference to it only needs a target.
class BoardStandIn : public engine::Component {};

void addObstacle(engine::Engine& e, const char* name, const char* sprite, Vec3 at, Vec2 size) {
    engine::GameObject& g = e.createObject(name);
    g.setTag("Obstacle");
    g.transform().setPosition(at);
    auto& s = g.addComponent<engine::SpriteRenderer>();
    s.sprite = sprite;
    s.size = size;
    s.sortingOrder = 10;
}

void addUi(engine::Engine& e, engine::GameObject& parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size,
           const char* sprite, const char* text = nullptr) {
    engine::GameObject& g = e.createObject(name, &parent);
    auto& rect = g.addComponent<engine::UiRect>();
    rect.setAnchors(anchor, anchor);
    rect.sizeDelta = size;
    rect.setAnchoredPosition(position);
    if (sprite) g.addComponent<engine::UiImage>().sprite = sprite;
    if (text) {
        auto& t = g.addComponent<engine::UiText>();
        t.text = text;
        t.fontSize = 54;
        t.font = "fonts/DejaVuSans-Bold";
    }
}

struct BusyField {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<frontend::SdlRenderer> renderer;

    BusyField() {
        engine::EngineOptions options;
        options.resourceRoot = KESTREL_RESOURCE_DIR;
        options.dataDirectory = std::filesystem::temp_directory_path() / "kestrel-bench-render";
        engine = std::make_unique<engine::Engine>(options);
        engine::Engine& e = *engine;
        registerGameComponents(e.components(), "flight");
        if (!e.components().has("Board")) e.components().add<BoardStandIn>("Board");
        e.loadSceneNow("TestField");
        e.setSky("art/skies/meadow");
        if (e.resources().exists("prefabs/Levels/Level10_new")) e.instantiate("prefabs/Levels/Level10_new");
        addObstacle(e, "Tree1", "art/field/tree", {-10, 0, 12}, {3, 3});
        addObstacle(e, "Tree2", "art/field/tree", {-12, 0, 16}, {2.5f, 2.5f});
        addObstacle(e, "Hangar", "art/field/hangar", {-9, 0, -14}, {5, 5});
        addObstacle(e, "Tower", "art/field/tower", {10, 0, -8}, {3, 3});

        engine::GameObject* parent = e.find("Airplanes");
        const char* kinds[] = {"prefabs/Airplanes/Airplane1", "prefabs/Airplanes/Airplane2",
                               "prefabs/Airplanes/Airplane3"};
        for (int i = 0; i < 20; ++i) {
            float a = static_cast<float>(i) / 20.0f * 2.0f * engine::kPi;
            Vec3 at{std::cos(a) * 11.0f, 0, std::sin(a) * 20.0f};
            engine::GameObject* plane = e.instantiate(kinds[i % 3], parent);
            if (!plane) continue;
            plane->transform().setPosition(at);
            plane->transform().setEulerAngles({0, 180.0f + a * engine::kRad2Deg, 0});
            if (auto* line = plane->getComponentInChildren<engine::PathLine>()) {
                for (int k = 0; k < 24; ++k) {
                    float t = static_cast<float>(k) / 23.0f;
                    Vec3 p = engine::lerp(at, Vec3{0, 0, -18}, t);
                    p.x += std::sin(t * 6.0f + static_cast<float>(i)) * 3.0f;
                    line->points.push_back({p, 0.35f, {1, 1, 1, 0.85f}, 4});
                }
                line->rebuild();
            }
            if (i % 10 == 0)
                if (auto* boom = plane->getComponentInChildren<engine::ParticleEffect>()) boom->play();
        }

        engine::GameObject& canvas = e.createObject("Canvas");
        canvas.addComponent<engine::Canvas>();
        addUi(e, canvas, "TopPanel", {0.5f, 1}, {0, -80}, {1080, 160}, "art/ui/top_panel");
        addUi(e, canvas, "Level", {0, 1}, {200, -80}, {360, 120}, nullptr, "Level 10");
        addUi(e, canvas, "Landed", {0.5f, 1}, {0, -80}, {300, 120}, nullptr, "7 / 20");
        addUi(e, canvas, "Pause", {1, 1}, {-90, -80}, {110, 110}, "art/icons/pause");
        addUi(e, canvas, "Sound", {1, 1}, {-210, -80}, {110, 110}, "art/icons/sound");

        e.setScreenSize(540, 960);
        renderer = frontend::SdlRenderer::offscreen(540, 960, e.resources());
    }
};

constexpr int kPictureFrames = 8;

void BM_RenderBusyField(benchmark::State& state) {
    // The picture is of the first field of the run after a set number of frames, so pictures of two
    // builds compare pixel for pixel (the explosions are seeded by the objects' ids, and the collision
    // halo and the pictures' sizes settle over the first frames).
    static bool pictured = false;
    if (const char* shot = std::getenv("KESTREL_BENCH_FRAME"); shot && !pictured) {
        pictured = true;
        BusyField still;
        if (still.renderer) {
            for (int i = 0; i < kPictureFrames; ++i) still.renderer->render(*still.engine);
            still.renderer->savePng(shot);
        }
    }
    BusyField field;
    if (!field.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    // The first frames of a level rasterise the pictures: the first at a size step, the second exactly
    // once the size is seen at rest. Both are left out; what is measured is a frame of play.
    field.renderer->render(*field.engine);
    field.renderer->render(*field.engine);
    for (auto _ : state) {
        field.renderer->render(*field.engine);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderBusyField)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
