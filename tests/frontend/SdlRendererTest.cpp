#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "FrontendTestSupport.h"
#include "SurfacePixels.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PathLine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"

using fetest::expectColor;
using fetest::Rgba;

namespace {

class DrawOrder : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        load("DrawOrder.json");
        draw();
    }
    engine::UiImage& backdrop() { return *engine->find("Canvas/Backdrop")->getComponent<engine::UiImage>(); }
};

TEST_F(DrawOrder, CanvasDrawsAboveTheWorldAndAWindowAboveTheHud) {
    // Below the backdrop at half opacity: the red field and the green HUD, both halved.
    expectColor(pixel(10, 40), {128, 0, 0, 255}, 3, "world under the backdrop");
    expectColor(pixel(10, 140), {0, 128, 0, 255}, 3, "HUD over the world, under the backdrop");
    // The window comes after the backdrop: undimmed, over the world and over the HUD alike.
    expectColor(pixel(28, 113), {0, 0, 255, 255}, 3, "window over the world");
    expectColor(pixel(28, 147), {0, 0, 255, 255}, 3, "window over the HUD");
}

TEST_F(DrawOrder, DimmingBackdropDarkensByItsOpacity) {
    for (float alpha : {0.0f, 0.25f, 0.8f}) {
        backdrop().color.a = alpha;
        draw();
        int expected = static_cast<int>(255.0f * (1.0f - alpha) + 0.5f);
        expectColor(pixel(10, 40), {expected, 0, 0, 255}, 3, "world, backdrop alpha " + std::to_string(alpha));
        expectColor(pixel(10, 140), {0, expected, 0, 255}, 3, "HUD, backdrop alpha " + std::to_string(alpha));
    }
    // A fade runs on the multiplier and leaves the authored colour alone; it dims just the same.
    backdrop().color.a = 1.0f;
    backdrop().fadeMultiplier = 0.5f;
    draw();
    expectColor(pixel(10, 40), {128, 0, 0, 255}, 3, "faded backdrop");
}

TEST_F(DrawOrder, WindowTitleTextIsDrawnInsideTheWindow) {
    int white = 0;
    for (int y = 110; y < 150; ++y)
        for (int x = 25; x < 65; ++x) {
            Rgba p = pixel(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
        }
    EXPECT_GT(white, 15) << "the title's glyphs are white on the blue window";
    expectColor(pixel(26, 111), {0, 0, 255, 255}, 3, "the window's corner stays free of text");
}

TEST_F(DrawOrder, LetterboxViewportLeavesBlackBars) {
    makeEngine(90, 160);
    load("DrawOrder.json");
    // The same game area drawn 10 pixels in from the left of a wider output: the bar stays black.
    renderer = frontend::SdlRenderer::offscreen(110, 160, engine->resources());
    renderer->setViewport({10, 0, 90, 160});
    draw();
    expectColor(pixel(5, 40), {0, 0, 0, 255}, 0, "left bar");
    expectColor(pixel(20, 40), {128, 0, 0, 255}, 3, "game area starts at the viewport");
}

// A plain panel with a frame: rounded corners let the field show, a border runs inside its edge, a soft
// shadow falls below it, and nothing of what lies under it reads through its face.
class FramedPanel : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        load("FramedPanel.json");
        draw();
    }
    engine::SpriteRenderer& field() { return *engine->find("Field")->getComponent<engine::SpriteRenderer>(); }
    engine::UiImage& panel() { return *engine->find("Canvas/Panel")->getComponent<engine::UiImage>(); }
};

// The panel is 60 x 60 in the middle of the 90 x 160 screen: x 15..75, y 50..110.
TEST_F(FramedPanel, CornersAreRoundedTheBorderRunsInsideAndTheShadowFallsBelow) {
    expectColor(pixel(45, 80), {0, 0, 255, 255}, 0, "the panel's face");
    expectColor(pixel(16, 80), {255, 255, 0, 255}, 3, "the border along the left edge");
    expectColor(pixel(45, 108), {255, 255, 0, 255}, 3, "the border along the top edge");
    expectColor(pixel(16, 109), {255, 0, 0, 255}, 0, "the field shows in a rounded-off corner");
    expectColor(pixel(45, 120), {255, 0, 0, 255}, 0, "nothing above the panel");
    Rgba below = pixel(45, 47);
    EXPECT_LT(below.r, 200) << "the shadow darkens the field just below the panel";
    EXPECT_GT(below.r, 60) << "the shadow is soft, not black";
    expectColor(pixel(45, 30), {255, 0, 0, 255}, 0, "the shadow ends within its size");
}

TEST_F(FramedPanel, NothingBelowReadsThroughAnOpaquePanel) {
    const Rgba face = pixel(45, 80);
    const Rgba border = pixel(16, 80);
    field().color = {0, 1, 0, 1};
    draw();
    expectColor(pixel(45, 80), face, 0, "face over a green field");
    expectColor(pixel(16, 80), border, 0, "border over a green field");
    EXPECT_GT(pixel(16, 109).g, 200) << "the corner shows the field that is there";
}

TEST_F(FramedPanel, AFadingPanelTakesItsBorderAndShadowAlong) {
    panel().fadeMultiplier = 0.5f;
    draw();
    // Half the face and half the border, over the field darkened by half the shadow.
    EXPECT_NEAR(pixel(45, 80).b, 128, 3);
    EXPECT_NEAR(pixel(16, 80).g, 128, 3);
    EXPECT_LT(pixel(45, 80).r, 128) << "the faded shadow still lies under the faded face";
    panel().fadeMultiplier = 0.0f;
    draw();
    expectColor(pixel(45, 47), {255, 0, 0, 255}, 0, "no shadow under a panel faded out");
}

// A path is drawn where the pointer went: screen points -> rays onto the field -> the ribbon -> pixels.
class PathRibbon : public fetest::OffscreenTest {};

TEST_F(PathRibbon, RibbonCoversThePointsItWasDrawnThroughAndNothingElse) {
    engine::GameObject& cam = engine->createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 40, 0});
    cam.transform().setEulerAngles({90, 0, 0});
    auto& camera = cam.addComponent<engine::Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 8;
    camera.background = {0, 0, 0, 1};

    auto& line = engine->createObject("Line").addComponent<engine::PathLine>();
    const engine::Vec2 drawn[] = {{20, 30}, {70, 30}, {70, 100}, {30, 130}};
    for (engine::Vec2 screen : drawn) {
        engine::Ray ray = camera.screenPointToRay(screen, 90, 160);
        float t = -ray.origin.y / ray.direction.y;  // onto the field's plane y = 0
        line.points.push_back({ray.at(t), 0.6f, {1, 1, 0, 1}, 4});
    }
    line.rebuild();
    draw();

    for (engine::Vec2 screen : drawn) {
        expectColor(pixel(static_cast<int>(screen.x), static_cast<int>(screen.y)), {255, 255, 0, 255}, 3,
                    "a point the pointer went through");
    }
    expectColor(pixel(45, 30), {255, 255, 0, 255}, 3, "between two points");
    expectColor(pixel(70, 65), {255, 255, 0, 255}, 3, "between two points");
    expectColor(pixel(45, 65), {0, 0, 0, 255}, 0, "inside the bend, off the path");
    expectColor(pixel(45, 38), {0, 0, 0, 255}, 0, "just beside the ribbon (3 pixels wide each side)");

    line.clearPoints();
    draw();
    expectColor(pixel(45, 30), {0, 0, 0, 255}, 0, "a cleared path is gone");
}

TEST_F(PathRibbon, SkyPictureFillsTheBackdropAndHexSkiesAreColours) {
    engine->setSky("#3366cc");
    draw();
    expectColor(pixel(45, 80), {0x33, 0x66, 0xcc, 255}, 1, "hex sky");
    engine->setSky("art/skies/meadow");
    draw();
    Rgba p = pixel(45, 80);
    EXPECT_GT(p.g, p.r) << "the meadow is green";
    EXPECT_GT(p.g, p.b);
}

TEST(RenderToPng, WritesAPictureOfTheRequestedSize) {
    fetest::TempDir dir;
    engine::EngineOptions options;
    options.resourceRoot = KESTREL_RESOURCE_DIR;
    options.dataDirectory = dir.path();
    engine::Engine e(options);
    e.setSky("#204060");
    auto file = dir.path() / "shot.png";
    ASSERT_TRUE(frontend::renderToPng(e, file, 54, 96));
    SDL_Surface* back = IMG_Load(file.string().c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 54);
    EXPECT_EQ(back->h, 96);
    SDL_FreeSurface(back);
    EXPECT_EQ(e.screenWidth(), 540.0f) << "the engine's screen is put back";
}

}  // namespace

// The field's still part (sky, ground, scenery) is kept between frames: each frame is byte for byte
// what a renderer drawing the whole field every frame makes of the same scene, through frames at rest
// (the layer kept and put back) and after each kind of change to what the layer holds.
class StillLayer : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        engine::GameObject& cam = engine->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 40, 0});
        cam.transform().setEulerAngles({90, 0, 0});
        camera = &cam.addComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 8;
        engine->setSky("art/skies/meadow");
        tree = &addPicture("Tree", "art/field/tree", {-2, 0, 3}, 10);
        addPicture("Runway", "art/field/runway", {1, 0, -2}, 0);
        auto& line = engine->createObject("Line").addComponent<engine::PathLine>();
        line.points.push_back({{-3, 0, -5}, 0.6f, {1, 1, 1, 0.85f}, 4});
        line.points.push_back({{3, 0, 5}, 0.6f, {1, 1, 1, 0.85f}, 4});
        line.rebuild();
        whole = frontend::SdlRenderer::offscreen(90, 160, engine->resources());
        ASSERT_NE(whole, nullptr);
        whole->setKeepStillLayer(false);
    }

    engine::GameObject& addPicture(const char* name, const char* sprite, engine::Vec3 at, int order) {
        engine::GameObject& g = engine->createObject(name);
        g.transform().setPosition(at);
        auto& s = g.addComponent<engine::SpriteRenderer>();
        s.sprite = sprite;
        s.size = {3, 3};
        s.sortingOrder = order;
        return g;
    }

    // Draws the frame with both renderers and compares them.
    void expectSameFrame(const std::string& what) {
        draw();
        whole->render(*engine);
        SDL_Surface* a = renderer->surface();
        SDL_Surface* b = whole->surface();
        ASSERT_EQ(a->h, b->h);
        int differing = 0;
        for (int y = 0; y < a->h; ++y)
            if (std::memcmp(static_cast<const Uint8*>(a->pixels) + y * a->pitch,
                            static_cast<const Uint8*>(b->pixels) + y * b->pitch, static_cast<std::size_t>(a->w) * 4))
                ++differing;
        EXPECT_EQ(differing, 0) << what << ": rows that differ from the field drawn whole";
    }

    engine::Camera* camera = nullptr;
    engine::GameObject* tree = nullptr;
    std::unique_ptr<frontend::SdlRenderer> whole;
};

TEST_F(StillLayer, EveryFrameIsTheFieldDrawnWhole) {
    for (int frame = 0; frame < 4; ++frame) expectSameFrame("at rest, frame " + std::to_string(frame));
    const std::function<void()> changes[] = {
        [&] {
            tree->transform().setPosition({2, 0, 4});
        },
        [&] {
            tree->getComponent<engine::SpriteRenderer>()->color = {1, 0.5f, 0.5f, 0.8f};
        },
        [&] { tree->getComponent<engine::SpriteRenderer>()->sprite = "art/field/pine"; },
        [&] { tree->setActive(false); },
        [&] { engine->setSky("#3366cc"); },
        [&] { engine->setSky("art/skies/meadow"); },
        [&] {
            camera->transform().setPosition({1, 40, 0});
        },
        [&] { camera->orthographicSize = 9; },
    };
    int n = 0;
    for (const auto& change : changes) {
        change();
        // The frame of the change, the one that keeps the layer again, and one that puts it back.
        for (int frame = 0; frame < 3; ++frame)
            expectSameFrame("change " + std::to_string(n) + ", frame " + std::to_string(frame));
        ++n;
    }
}

// What is drawn over the kept layer moves every frame (a turning picture above the paths, a path, a text
// on the canvas); only what it covered is put back, and nothing of where it was stays behind.
TEST_F(StillLayer, WhatMovesAboveTheLayerLeavesNothingBehind) {
    engine::GameObject& plane = addPicture("Plane", "art/field/tree", {0, 0, 0}, 30);
    auto* line = engine->find("Line")->getComponent<engine::PathLine>();
    engine::GameObject& canvas = engine->createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    engine::GameObject& label = engine->createObject("Label", &canvas);
    auto& rect = label.addComponent<engine::UiRect>();
    rect.sizeDelta = {60, 20};
    auto& text = label.addComponent<engine::UiText>();
    text.fontSize = 12;
    for (int frame = 0; frame < 12; ++frame) {
        const auto f = static_cast<float>(frame);
        plane.transform().setPosition({-4.0f + f * 0.7f, 0, 6.0f - f});
        plane.transform().setEulerAngles({0, f * 33.0f, 0});
        line->points[1].position = {3.0f - f * 0.5f, 0, 5.0f - f * 0.3f};
        line->rebuild();
        text.text = std::to_string(frame * 7919);
        rect.setAnchoredPosition({f * 3.0f, -f * 9.0f});
        expectSameFrame("frame " + std::to_string(frame));
    }
}

// Whatever a frame changes on the output lies inside the parts it names as changed (what was put back of
// the last frame's moving things, and what it drew since): a display sent only those shows the frame
// whole. With the layer kept, that is a small part of the screen.
TEST_F(StillLayer, ChangedRectsHoldEveryPixelThatChanged) {
    // The path across the field would mark most of it each frame (a ribbon's two triangles span it).
    engine->find("Line")->setActive(false);
    engine::GameObject& plane = addPicture("Plane", "art/field/tree", {0, 0, 0}, 30);
    plane.getComponent<engine::SpriteRenderer>()->size = {1.5f, 1.5f};
    engine::GameObject& canvas = engine->createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    engine::GameObject& label = engine->createObject("Label", &canvas);
    label.addComponent<engine::UiRect>().sizeDelta = {40, 12};
    auto& text = label.addComponent<engine::UiText>();
    text.fontSize = 10;
    SDL_Surface* out = renderer->surface();
    std::vector<Uint8> before(static_cast<std::size_t>(out->pitch) * static_cast<std::size_t>(out->h));
    int known = 0;
    for (int frame = 0; frame < 16; ++frame) {
        const auto f = static_cast<float>(frame);
        plane.transform().setPosition({-4.0f + f * 0.5f, 0, 6.0f - f * 0.8f});
        plane.transform().setEulerAngles({0, f * 29.0f, 0});
        text.text = std::to_string(frame * 7919);
        // The layer itself changes once on the way: that frame changes everything.
        if (frame == 9) tree->transform().setPosition({2, 0, 4});
        std::memcpy(before.data(), out->pixels, before.size());
        draw();
        const auto rects = renderer->changedRects();
        if (!rects) continue;
        ++known;
        int outside = 0, inside = 0;
        for (int y = 0; y < out->h; ++y)
            for (int x = 0; x < out->w; ++x) {
                const bool named = std::any_of(rects->begin(), rects->end(), [&](const SDL_Rect& r) {
                    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                });
                inside += named ? 1 : 0;
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(out->pitch) +
                                       static_cast<std::size_t>(x) * 4;
                if (!named && std::memcmp(before.data() + at, static_cast<const Uint8*>(out->pixels) + at, 4) != 0)
                    ++outside;
            }
        EXPECT_EQ(outside, 0) << "frame " << frame << ": changed pixels outside the changed parts";
        EXPECT_LT(inside, out->w * out->h / 2) << "frame " << frame << ": the changed parts are most of the screen";
    }
    EXPECT_GE(known, 10) << "frames whose changed parts were known";
    // A frame that draws the layer anew may change any pixel.
    tree->transform().setPosition({-2, 0, 3});
    draw();
    EXPECT_FALSE(renderer->changedRects());
}

// A window drawn in software keeps the still layer in its own pixels, as the offscreen surface does:
// every frame is what the same window drawing the field whole every frame shows.
TEST_F(StillLayer, AWindowDrawnInSoftwareShowsTheFieldAsDrawnWhole) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    struct Window {
        frontend::WindowPtr window;
        frontend::RendererPtr sdl;
        std::unique_ptr<frontend::SdlRenderer> view;
    };
    auto open = [&](bool keep) {
        Window w;
        w.window.reset(SDL_CreateWindow("field", 0, 0, 90, 160, 0));
        if (w.window) w.sdl.reset(SDL_CreateRenderer(w.window.get(), -1, SDL_RENDERER_SOFTWARE));
        if (w.sdl) w.view = std::make_unique<frontend::SdlRenderer>(w.sdl.get(), engine->resources());
        if (w.view) w.view->setKeepStillLayer(keep);
        return w;
    };
    Window kept = open(true), whole = open(false);
    ASSERT_TRUE(kept.view && whole.view) << SDL_GetError();
    engine::GameObject& plane = addPicture("Plane", "art/field/tree", {0, 0, 0}, 30);
    int known = 0;
    for (int frame = 0; frame < 12; ++frame) {
        const auto f = static_cast<float>(frame);
        plane.transform().setPosition({-3.0f + f * 0.5f, 0, 5.0f - f * 0.8f});
        plane.transform().setEulerAngles({0, f * 41.0f, 0});
        if (frame == 6) tree->transform().setPosition({2, 0, 4});
        kept.view->render(*engine);
        whole.view->render(*engine);
        kept.view->present();
        whole.view->present();
        known += kept.view->changedRects() ? 1 : 0;
        SDL_Surface* a = SDL_GetWindowSurface(kept.window.get());
        SDL_Surface* b = SDL_GetWindowSurface(whole.window.get());
        ASSERT_TRUE(a && b && a->format->format == b->format->format);
        EXPECT_EQ(fetest::differingPixels(a, b), 0) << "frame " << frame;
    }
    EXPECT_GE(known, 6) << "frames that put back only what moved";
    kept = {};
    whole = {};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Pictures turned above the paths (airplanes) are blended straight into the surface, byte for byte as
// SDL's own turned copies draw them: at angles of every kind, quarter turns and tinted ones (which SDL
// keeps drawing) among them, with sizes that settle over the first frames.
TEST_F(StillLayer, TurnedPicturesAreDrawnAsSdlDrawsThem) {
    engine::GameObject* planes[3] = {&addPicture("Plane1", "art/field/tree", {0, 0, 0}, 30),
                                     &addPicture("Plane2", "art/field/hangar", {-3, 0, 4}, 30),
                                     &addPicture("Plane3", "art/field/tower", {3, 0, -4}, 31)};
    planes[2]->getComponent<engine::SpriteRenderer>()->size = {2.2f, 3.7f};
    auto reference = frontend::SdlRenderer::offscreen(90, 160, engine->resources());
    ASSERT_NE(reference, nullptr);
    reference->setFillShapesDirectly(false);
    const float angles[] = {0, 17, 90, 133.7f, 180, 201, 270, 299.5f, 345, 1, 44.9f, -60};
    for (int frame = 0; frame < 12; ++frame) {
        for (int k = 0; k < 3; ++k)
            planes[k]->transform().setEulerAngles({0, angles[(frame + k * 5) % 12] + static_cast<float>(k) * 7, 0});
        planes[1]->getComponent<engine::SpriteRenderer>()->color = {1, 1, 1, frame % 4 == 3 ? 0.6f : 1.0f};
        draw();
        reference->render(*engine);
        const int differing = fetest::differingPixels(renderer->surface(), reference->surface());
        EXPECT_EQ(differing, 0) << "frame " << frame << ": pixels that differ from SDL's own turned copies";
    }
}

// Pictures copied on the axes are blended straight into the surface, byte for byte as SDL's own copies
// draw them: a burst of smoke (a small dot stretched and tinted for each particle), pictures above and
// below the paths at sizes that keep changing, tinted and faded, and the canvas's images and texts, some
// faded, some reaching off the screen.
TEST_F(StillLayer, ScaledAndTintedCopiesAreDrawnAsSdlDrawsThem) {
    engine::GameObject& smoke = engine->createObject("Smoke");
    auto& burst = smoke.addComponent<engine::ParticleEffect>();
    burst.count = 40;
    burst.size = 1.5f;
    burst.speed = 9.0f;
    burst.lifetime = 3.0f;
    burst.play();
    engine::GameObject& low = addPicture("Low", "art/field/hangar", {3, 0, 4}, 5);
    engine::GameObject& high = addPicture("High", "art/field/tower", {-3, 0, -4}, 31);
    engine::GameObject& canvas = engine->createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    engine::GameObject& icon = engine->createObject("Icon", &canvas);
    auto& iconRect = icon.addComponent<engine::UiRect>();
    auto& iconImage = icon.addComponent<engine::UiImage>();
    iconImage.sprite = "art/field/tree";
    engine::GameObject& label = engine->createObject("Label", &canvas);
    auto& labelRect = label.addComponent<engine::UiRect>();
    labelRect.sizeDelta = {80, 30};
    auto& text = label.addComponent<engine::UiText>();
    auto reference = frontend::SdlRenderer::offscreen(90, 160, engine->resources());
    ASSERT_NE(reference, nullptr);
    reference->setFillShapesDirectly(false);
    for (int frame = 0; frame < 12; ++frame) {
        const auto f = static_cast<float>(frame);
        low.getComponent<engine::SpriteRenderer>()->size = {2.0f + f * 0.37f, 3.5f - f * 0.11f};
        low.getComponent<engine::SpriteRenderer>()->color = {1, 0.6f, 0.3f, 1.0f - f * 0.05f};
        high.getComponent<engine::SpriteRenderer>()->size = {1.0f + f * 0.29f, 1.3f + f * 0.31f};
        high.getComponent<engine::SpriteRenderer>()->color = {0.4f + f * 0.05f, 1, 0.8f, frame % 3 == 0 ? 1.0f : 0.55f};
        iconRect.sizeDelta = {20.0f + f * 7.3f, 25.0f + f * 3.1f};
        iconRect.setAnchoredPosition({-40.0f + f * 9.0f, 60.0f - f * 11.0f});
        iconImage.color = {1, 1, 1, frame % 2 == 0 ? 1.0f : 0.4f};
        text.text = std::to_string(frame * 7919);
        text.fontSize = 9.0f + f * 1.7f;
        text.color = {1, 0.9f - f * 0.05f, 0.2f, 1};
        labelRect.setAnchoredPosition({f * 4.0f - 20.0f, -f * 12.0f});
        engine->tick(0.05);
        draw();
        reference->render(*engine);
        const int differing = fetest::differingPixels(renderer->surface(), reference->surface());
        EXPECT_EQ(differing, 0) << "frame " << frame << ": pixels that differ from SDL's own copies";
    }
}

// Translucent rectangles (a window's full-screen dimming, plain images and quads in part clear, some
// reaching off the screen) are filled straight into the surface byte for byte as SDL fills them.
TEST_F(StillLayer, TranslucentRectanglesAreFilledAsSdlFillsThem) {
    engine::GameObject& square = addPicture("Square", "", {1, 0, 1}, 31);
    engine::GameObject& canvas = engine->createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    engine::GameObject& dim = engine->createObject("Dim", &canvas);
    auto& dimRect = dim.addComponent<engine::UiRect>();
    dimRect.setAnchors({0, 0}, {1, 1});
    auto& dimImage = dim.addComponent<engine::UiImage>();
    engine::GameObject& bar = engine->createObject("Bar", &canvas);
    auto& barRect = bar.addComponent<engine::UiRect>();
    auto& barImage = bar.addComponent<engine::UiImage>();
    auto reference = frontend::SdlRenderer::offscreen(90, 160, engine->resources());
    ASSERT_NE(reference, nullptr);
    reference->setFillShapesDirectly(false);
    for (int frame = 0; frame < 10; ++frame) {
        const auto f = static_cast<float>(frame);
        dimImage.color = {0.1f, 0.05f * f, 0.2f, 0.1f + f * 0.08f};
        barRect.sizeDelta = {30.0f + f * 9.7f, 7.5f + f * 1.3f};
        barRect.setAnchoredPosition({-50.0f + f * 13.1f, 70.0f - f * 17.3f});
        barImage.color = {1, 0.5f, 0.25f, 0.05f + f * 0.1f};
        square.getComponent<engine::SpriteRenderer>()->color = {0.2f, 0.9f, 0.4f, 0.3f + f * 0.05f};
        square.transform().setPosition({-3.0f + f * 0.61f, 0, 4.0f - f * 0.93f});
        draw();
        reference->render(*engine);
        const int differing = fetest::differingPixels(renderer->surface(), reference->surface());
        EXPECT_EQ(differing, 0) << "frame " << frame << ": pixels that differ from SDL's own fills";
    }
}

// Flat shapes filled straight into the surface come out byte for byte as SDL fills them: a framed panel
// (fan, bands, a fading feather and shadow), path ribbons of changing colour with turns and straight runs
// along the axes (which SDL fills as rectangles), over a field they blend with.
class FlatShapes : public fetest::OffscreenTest {};

// An opaque panel over its shadow comes out byte for byte as SDL draws it, with corners rounded a little
// and a lot, with and without a border, at sizes and places between pixels: what of the shadow the face
// covers need not be drawn, and nothing of it is missing around the face.
TEST_F(FlatShapes, AnOpaquePanelOverItsShadowAsSdlDrawsIt) {
    load("FramedPanel.json");
    auto& image = *engine->find("Canvas/Panel")->getComponent<engine::UiImage>();
    auto& rect = *engine->find("Canvas/Panel")->getComponent<engine::UiRect>();
    auto reference = frontend::SdlRenderer::offscreen(90, 160, engine->resources());
    ASSERT_NE(reference, nullptr);
    reference->setFillShapesDirectly(false);
    struct Frame {
        float radius, border, shadow;
        engine::Vec2 size, at;
    };
    const Frame frames[] = {{2, 0, 10, {60, 60}, {0, 0}},
                            {15, 4, 10, {60, 60}, {0, 0}},
                            {30, 0, 14, {70.3f, 90.6f}, {3.4f, -7.7f}},
                            {4, 2, 6, {41.5f, 23.2f}, {-9.1f, 30.3f}},
                            {3, 3, 20, {80, 120}, {0.5f, 0.5f}},
                            {8, 0, 9, {50, 50}, {-40, 70}}};
    int n = 0;
    for (const Frame& f : frames) {
        image.cornerRadius = f.radius;
        image.borderWidth = f.border;
        image.shadowSize = f.shadow;
        rect.sizeDelta = f.size;
        rect.setAnchoredPosition(f.at);
        draw();
        reference->render(*engine);
        EXPECT_EQ(fetest::differingPixels(renderer->surface(), reference->surface()), 0)
            << "panel " << n << ": pixels that differ from SDL's own fill";
        ++n;
    }
}

TEST_F(FlatShapes, FilledDirectlyAsSdlFillsThem) {
    load("FramedPanel.json");
    engine->find("Canvas/Panel")->getComponent<engine::UiImage>()->color = {0, 0, 1, 0.7f};
    engine::GameObject& holder = engine->createObject("Lines");
    auto& line = holder.addComponent<engine::PathLine>();
    const engine::Vec3 points[] = {{-4, 0, -7}, {-4, 0, -2}, {2, 0, -2}, {3.3f, 0, 1.7f}, {-1, 0, 6}, {-1, 0, 7.5f}};
    float shade = 0.2f;
    for (const engine::Vec3& p : points) {
        line.points.push_back({p, 0.5f, {1, shade, 1 - shade, 0.3f + shade}, 4});
        shade += 0.12f;
    }
    line.rebuild();
    auto& flat = engine->createObject("Flat").addComponent<engine::PathLine>();
    flat.points.push_back({{2, 0, -6}, 0.8f, {0, 1, 0, 1}, 0});
    flat.points.push_back({{2, 0, 5}, 0.8f, {0, 1, 0, 1}, 0});
    flat.rebuild();

    auto reference = frontend::SdlRenderer::offscreen(90, 160, engine->resources());
    ASSERT_NE(reference, nullptr);
    reference->setFillShapesDirectly(false);
    for (int frame = 0; frame < 3; ++frame) {
        draw();
        reference->render(*engine);
        const int differing = fetest::differingPixels(renderer->surface(), reference->surface());
        EXPECT_EQ(differing, 0) << "frame " << frame << ": pixels that differ from SDL's own fill";
    }
    expectColor(pixel(45, 80), {41, 0, 178, 255}, 3, "the panel's face over its shadow over the red field");
}
