/*
 * Checks how an unchanged picture is recognised so that drawing it again can be skipped.
 * frameSignature() sums up the engine's visible state as a hash, plus a moving flag for pictures
 * that change by themselves. The first tests compare signatures directly, with no renderer
 * attached to the engine. The last one attaches the renderer with skipping turned on and asks
 * after each tick whether it drew, which also covers reasons from outside the scene: a requested
 * redraw and the overlay's own signature.
 */
#include <gtest/gtest.h>

#include "FrontendTestSupport.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PathLine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "frontend/FrameSignature.h"

using engine::Vec3;

namespace {

class FrameSignatureTest : public fetest::OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        engine::GameObject& plane = engine->createObject("Airplane1");
        sprite = &plane.addComponent<engine::SpriteRenderer>();
        sprite->sprite = "art/planes/airplane1";
        line = &plane.addComponent<engine::PathLine>();
        engine::GameObject& canvas = engine->createObject("Canvas");
        canvas.addComponent<engine::Canvas>();
        engine::GameObject& label = engine->createObject("Label", &canvas);
        text = &label.addComponent<engine::UiText>();
        text->text = "Level 1";
        // One tick before any signature is taken, so that the baseline describes a scene that has
        // already run.
        engine->tick(0.016);
    }

public:
    // These are public because the change functions reach them through a FrameSignatureTest
    // reference; from inside a TEST_F body, which is a derived class, protected members would not
    // be accessible that way. The engine's objects own the components.
    engine::SpriteRenderer* sprite = nullptr;
    engine::PathLine* line = nullptr;
    engine::UiText* text = nullptr;
};

TEST_F(FrameSignatureTest, AFrameAtRestSignsTheSameAndEachVisibleChangeSignsAnew) {
    const frontend::FrameSignature rest = frontend::frameSignature(*engine);
    EXPECT_EQ(frontend::frameSignature(*engine), rest) << "nothing changed";
    engine->tick(0.5);
    EXPECT_EQ(frontend::frameSignature(*engine), rest) << "time alone changes nothing on screen";
    EXPECT_FALSE(rest.moving);

    struct Change {
        const char* what;
        // Plain function pointers suffice, as the lambdas capture nothing and get the fixture as
        // an argument.
        void (*apply)(FrameSignatureTest&);
        void (*undo)(FrameSignatureTest&);
    };
    const Change changes[] = {
        {"the airplane moved",
         [](FrameSignatureTest& t) {
             t.sprite->transform().setPosition({0.01f, 0, 0});
         },
         [](FrameSignatureTest& t) {
             t.sprite->transform().setPosition({0, 0, 0});
         }},
        {"the airplane turned",
         [](FrameSignatureTest& t) {
             t.sprite->transform().setEulerAngles({0, 30, 0});
         },
         [](FrameSignatureTest& t) {
             t.sprite->transform().setEulerAngles({0, 0, 0});
         }},
        {"the sprite faded", [](FrameSignatureTest& t) { t.sprite->color.a = 0.5f; },
         [](FrameSignatureTest& t) { t.sprite->color.a = 1.0f; }},
        {"the sprite was hidden", [](FrameSignatureTest& t) { t.sprite->setEnabled(false); },
         [](FrameSignatureTest& t) { t.sprite->setEnabled(true); }},
        {"the text changed", [](FrameSignatureTest& t) { t.text->text = "Level 2"; },
         [](FrameSignatureTest& t) { t.text->text = "Level 1"; }},
        {"the label was hidden", [](FrameSignatureTest& t) { t.text->gameObject().setActive(false); },
         [](FrameSignatureTest& t) { t.text->gameObject().setActive(true); }},
    };
    for (const Change& c : changes) {
        c.apply(*this);
        // Only the hash is compared, so a change must show there and cannot pass by way of the
        // moving flag.
        EXPECT_NE(frontend::frameSignature(*engine).hash, rest.hash) << c.what;
        c.undo(*this);
        // Undoing has to restore the very same signature. It must therefore depend on the present
        // state, not on how many changes were made, and each case starts from the same baseline.
        EXPECT_EQ(frontend::frameSignature(*engine), rest) << c.what << ", then undone";
    }
    // This change has no undo and so comes after the loop, where nothing compares with the
    // baseline at rest any more.
    line->points.push_back({});
    line->points.push_back({});
    line->rebuild();
    EXPECT_NE(frontend::frameSignature(*engine).hash, rest.hash) << "the path was drawn anew";
}

TEST_F(FrameSignatureTest, APlayingParticleEffectKeepsTheWindowDrawing) {
    auto& boom = sprite->gameObject().addComponent<engine::ParticleEffect>();
    engine->tick(0.016);
    EXPECT_FALSE(frontend::frameSignature(*engine).moving);
    // No tick follows: the flag has to reflect the playing effect at once.
    boom.play();
    EXPECT_TRUE(frontend::frameSignature(*engine).moving);
}

TEST_F(FrameSignatureTest, TheRendererLeavesAFrameThatLooksTheSameUndrawnUntilAskedOrSomethingChanges) {
    renderer->setSkipUnchanged(true);
    engine->setRenderer(renderer.get());
    engine->tick(0.016);
    EXPECT_TRUE(renderer->drewLastFrame()) << "the first frame is always drawn";
    engine->tick(0.016);
    EXPECT_FALSE(renderer->drewLastFrame()) << "the same frame again";
    text->text = "Landed 1/3";
    engine->tick(0.016);
    EXPECT_TRUE(renderer->drewLastFrame()) << "the text changed";
    // The text was already drawn in the previous tick, so only this request can make the next
    // frame draw.
    renderer->redraw();
    engine->tick(0.016);
    EXPECT_TRUE(renderer->drewLastFrame()) << "a redraw was asked for (the window was exposed)";
    renderer->setOverlaySignature(7, false);
    engine->tick(0.016);
    EXPECT_TRUE(renderer->drewLastFrame()) << "the ads' overlay changed";
    // The number stays 7 and only the flag flips, so the flag by itself must be enough to draw.
    renderer->setOverlaySignature(7, true);
    engine->tick(0.016);
    EXPECT_TRUE(renderer->drewLastFrame()) << "a full-screen ad counts down";
    // The fixture destroys the renderer before the engine, so the engine has to let go of it
    // first.
    engine->setRenderer(nullptr);
}

}  // namespace
