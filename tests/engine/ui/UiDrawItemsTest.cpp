/*
 * Checks how a tree of UI objects becomes the flat list from collectDrawItems: the inherited
 * alpha, the paint order, and the pixel placement of each item. The trees are built in code
 * through the uitest helpers or read from JSON by instantiateJson, and each test makes its own
 * Engine, so no state passes between them. Several tests change the tree and collect again,
 * because the list is a snapshot. Raycasts and clicks on the same trees show where drawing and
 * pointer handling differ.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/io/Log.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiEventSystem.h"

using namespace engine;
using uitest::makeCanvas;
using uitest::makeImage;
using uitest::px;

namespace {

// Reduces the draw list to object names in paint order. An item is taken to come from an image, a
// raw image or a text, tried in that order; text is the fallback and is dereferenced unchecked, so
// an item with none of the three would crash here. The casts give the three branches one common
// pointer type.
std::vector<std::string> drawnNames(Engine& e) {
    std::vector<std::string> out;
    for (const UiDrawItem& item : collectDrawItems(e)) {
        const Component* c = item.image      ? static_cast<const Component*>(item.image)
                             : item.rawImage ? static_cast<const Component*>(item.rawImage)
                                             : static_cast<const Component*>(item.text);
        out.push_back(c->gameObject().name());
    }
    return out;
}

TEST(UiDrawItems, CanvasGroupAlphaMultipliesDownTheTree) {
    Engine e;
    GameObject& canvas = makeCanvas(e);
    GameObject& window = e.createObject("Window", &canvas);
    window.addComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& content = e.createObject("Content", &window);
    auto& inner = content.addComponent<CanvasGroup>();
    inner.alpha = 0.5f;
    GameObject& backdrop = makeImage(e, content, "Backdrop", {0, 0}, {100, 100});
    auto& image = *backdrop.getComponent<UiImage>();
    image.color = {0.2f, 0.4f, 0.6f, 0.8f};
    image.fadeMultiplier = 0.5f;

    auto items = collectDrawItems(e);
    ASSERT_EQ(items.size(), 1u);
    // Window group, Content group, colour alpha and fadeMultiplier all multiply: 0.5 * 0.5 * 0.8 *
    // 0.5 = 0.1. The result is also written to color.a, while the other channels stay
    // unmultiplied.
    EXPECT_NEAR(items[0].alpha, 0.5f * 0.5f * 0.8f * 0.5f, 1e-6f);
    EXPECT_NEAR(items[0].color.a, items[0].alpha, 1e-6f);
    EXPECT_NEAR(items[0].color.g, 0.4f, 1e-6f) << "the colour itself is kept";
    EXPECT_EQ(items[0].image, &image);

    // With the inner group off, its 0.5 drops out and the alpha doubles from 0.1 to 0.2. The outer
    // group still applies.
    inner.setEnabled(false);
    items = collectDrawItems(e);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items[0].alpha, 0.5f * 0.8f * 0.5f, 1e-6f) << "a disabled group still dims";

    // Fully faded: nothing to draw, yet the element still catches the pointer.
    window.getComponent<CanvasGroup>()->alpha = 0.0f;
    // A product of zero removes the item from the list, but raycast does not look at alpha, so
    // Backdrop is still hit.
    EXPECT_TRUE(collectDrawItems(e).empty());
    EXPECT_EQ(UiEventSystem::raycast(e, px(0, 0)), &backdrop);
}

TEST(UiDrawItems, DrawOrderIsCanvasOrderThenTreeOrder) {
    Engine e;
    // Made first but with the higher sort order, so creation order alone would put TopPicture at
    // the front of the list and fail the test.
    GameObject& top = makeCanvas(e, "Top", 1);
    makeImage(e, top, "TopPicture", {0, 0}, {10, 10});
    GameObject& main = makeCanvas(e, "Main", 0);
    GameObject& a = makeImage(e, main, "A", {0, 0}, {10, 10});
    makeImage(e, a, "AChild", {0, 0}, {10, 10});
    GameObject& b = makeImage(e, main, "B", {0, 0}, {10, 10});
    auto& label = e.createObject("BLabel", &b).addComponent<UiText>();
    label.text = "Level 3";
    GameObject& hidden = makeImage(e, main, "Hidden", {0, 0}, {10, 10});
    // Being inactive, Hidden must be missing from both lists below.
    hidden.setActive(false);

    EXPECT_EQ(drawnNames(e), (std::vector<std::string>{"A", "AChild", "B", "BLabel", "TopPicture"}));
    // The move takes the whole branch along: AChild still follows A directly, and TopPicture stays
    // last because canvases are ordered before siblings.
    a.setAsLastSibling();  // how a window comes to the front
    EXPECT_EQ(drawnNames(e), (std::vector<std::string>{"B", "BLabel", "A", "AChild", "TopPicture"}));

    const auto items = collectDrawItems(e);
    // Indices refer to the order after the move: 1 is BLabel, 4 is TopPicture, whose item carries
    // the sort order of its canvas.
    EXPECT_EQ(items[1].kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(items[1].text->text, "Level 3");
    EXPECT_EQ(items[4].sortOrder, 1);
}

TEST(UiDrawItems, ElementsCarryScaleAndRotationForTheRenderer) {
    Engine e;
    GameObject& canvas = makeCanvas(e);
    GameObject& gear = makeImage(e, canvas, "Gear", {100, 0}, {80, 80});
    gear.transform().setLocalScale({2, 2, 1});
    gear.transform().setLocalEulerAngles({0, 0, 90});
    const auto items = collectDrawItems(e);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items[0].pixelScale.x, 1.0f, 1e-6f);  // canvas 0.5 times the gear's 2
    EXPECT_NEAR(items[0].rotationDegrees, 90.0f, 1e-3f);
    EXPECT_NEAR(items[0].pivot.x, px(100, 0).x, 1e-3f);
    // The rect is in pixels with both scales applied: 80 units * 0.5 * 2 = 80. The gear is square,
    // so the quarter turn has no influence on this number.
    EXPECT_NEAR(items[0].rect.width(), 80.0f, 1e-3f);
}

TEST(UiDrawItems, ATreeReadFromJsonLaysOutAndClicks) {
    Engine e;
    // The JSON names its components by type, so the types have to be registered before the tree is
    // instantiated.
    registerUiComponents(e.components());
    const auto file = nlohmann::json::parse(R"({
      "name": "Canvas",
      "components": [{"type": "Canvas", "referenceResolution": [1080, 1920], "match": 1, "sortOrder": 2}],
      "children": [
        {"name": "Fade", "components": [
           {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           {"type": "UiImage", "color": "#00000080", "raycastTarget": false}]},
        {"name": "Window", "components": [{"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": true}],
         "children": [
           {"name": "Play", "position": [0, -300, 0], "components": [
              {"type": "UiRect", "sizeDelta": [300, 120], "pivot": [0.5, 0.5]},
              {"type": "UiImage", "sprite": "art/ui/play", "fillMethod": "Radial", "fillAmount": 0.25},
              {"type": "UiButton", "interactable": true}],
            "children": [
              {"name": "Caption", "components": [
                 {"type": "UiText", "text": "PLAY", "textId": "play", "fontSize": 48, "alignment": "BottomRight",
                  "color": [1, 1, 0]}]}]},
           {"name": "Ad", "components": [
              {"type": "UiRect", "anchoredPosition": [0, 400], "sizeDelta": [500, 0]},
              {"type": "UiRawImage", "texture": "ads/house1", "uvRect": [0, 0, 0.5, 1]},
              {"type": "AspectRatioFitter", "aspectMode": "WidthControlsHeight", "aspectRatio": 2}]}]}]
    })");
    // Capturing starts before the load, so that anything the loader reports about the tree ends up
    // in it.
    ScopedLogCapture log;
    GameObject* root = e.instantiateJson(file, "ui-test");
    ASSERT_NE(root, nullptr);
    // The streamed front() is evaluated only when the expectation fails, that is, when there is at
    // least one line.
    EXPECT_TRUE(log->lines().empty()) << log->lines().front();

    EXPECT_EQ(root->getComponent<Canvas>()->sortOrder, 2);
    GameObject* play = root->findChild("Window/Play");
    ASSERT_NE(play, nullptr);
    const auto* image = play->getComponent<UiImage>();
    EXPECT_EQ(image->fillMethod, UiImage::FillMethod::Radial);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    const auto* caption = root->findChild("Window/Play/Caption")->getComponent<UiText>();
    EXPECT_EQ(caption->textId, "play");
    EXPECT_EQ(caption->alignment, UiText::Alignment::BottomRight);
    EXPECT_FLOAT_EQ(caption->color.g, 1.0f);
    EXPECT_FALSE(caption->raycastTarget) << "texts do not catch the pointer unless told to";
    // z is the third number of the JSON array [0, 0, 0.5, 1].
    EXPECT_FLOAT_EQ(root->findChild("Window/Ad")->getComponent<UiRawImage>()->uvRect.z, 0.5f);

    // Matching the height: 960 / 1920 halves reference units. Play: 150 x 60 pixels, 150 below the centre.
    auto playBox = uiScreenRect(*play);
    ASSERT_TRUE(playBox);
    // The canvas centre is at pixel (270, 480). Half of 150 to the left gives 270 - 75 = 195.
    // Vertically the centre is 480 - 150 = 330, and 30 either way gives 300 to 360, so y grows
    // upwards.
    EXPECT_NEAR(playBox->min.x, 195.0f, 1e-3f);
    EXPECT_NEAR(playBox->min.y, 300.0f, 1e-3f);
    EXPECT_NEAR(playBox->max.y, 360.0f, 1e-3f);
    // Ad: 500 wide, its height from the ratio: 250 x 125 pixels, 200 above the centre.
    auto adBox = uiScreenRect(*root->findChild("Window/Ad"));
    ASSERT_TRUE(adBox);
    // The JSON gives Ad a height of 0, so the 125 can only come from the fitter: 500 / 2 = 250
    // units, halved to pixels.
    EXPECT_NEAR(adBox->height(), 125.0f, 1e-3f);
    EXPECT_NEAR(adBox->center().y, 680.0f, 1e-3f);

    int clicks = 0;
    play->getComponent<UiButton>()->onClick.add([&] { ++clicks; });
    UiEventSystem ui;
    // This is the centre of Play. Caption does not catch the pointer, and the half-transparent
    // Window group neither blocks the button nor disables it.
    ui.pointerDown(e, {270, 330});
    ui.pointerUp(e, {270, 330});
    EXPECT_EQ(clicks, 1);

    // Fade is the first child of the only canvas, so it is painted first. Its colour ends in hex
    // 80, which is 128 of 255, and no group lies above it. Anchors from 0 to 1 with no extra size
    // stretch it over the full 540 pixel width.
    const auto fade = collectDrawItems(e).front();
    EXPECT_NEAR(fade.alpha, 128.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(fade.rect.width(), 540.0f, 1e-3f);
}

TEST(UiDrawItems, UnknownNamesInFieldsAreReported) {
    Engine e;
    registerUiComponents(e.components());
    const auto file = nlohmann::json::parse(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Pic", "components": [
        {"type": "UiImage", "fillMethod": "Spiral"},
        {"type": "AspectRatioFitter", "aspectMode": "Stretch"}]}]})");
    // Both enum names in the tree are unknown. Each must be named in the log, yet the load still
    // returns a tree, and fillMethod ends up as None.
    ScopedLogCapture log;
    GameObject* root = e.instantiateJson(file, "bad-ui");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log->contains("Spiral"));
    EXPECT_TRUE(log->contains("Stretch"));
    EXPECT_EQ(root->findChild("Pic")->getComponent<UiImage>()->fillMethod, UiImage::FillMethod::None);
}

}  // namespace
