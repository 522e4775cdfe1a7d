#include <gtest/gtest.h>

#include <string>

#include "UiTestSupport.h"

using namespace engine;
using uitest::makeCanvas;
using uitest::makeRect;

namespace {

void expectBox(const std::optional<UiBox>& box, UiBox want) {
    ASSERT_TRUE(box.has_value()) << "the object is not under a root canvas";
    EXPECT_NEAR(box->min.x, want.min.x, 1e-3f);
    EXPECT_NEAR(box->min.y, want.min.y, 1e-3f);
    EXPECT_NEAR(box->max.x, want.max.x, 1e-3f);
    EXPECT_NEAR(box->max.y, want.max.y, 1e-3f);
}

struct ScreenCase {
    const char* name;
    float width, height;
    UiBox centred;   // 200 x 100 pinned to the centre
    UiBox backdrop;  // stretched over the whole canvas
    UiBox topBar;    // stretched across the top, 200 high, 10 below the top edge
};

class UiLayoutScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(UiLayoutScreens, AnchoredAndStretchedRectsFollowTheScreen) {
    const ScreenCase& c = GetParam();
    Engine e;
    e.setScreenSize(c.width, c.height);
    GameObject& canvas = makeCanvas(e);
    GameObject& centred = makeRect(e, canvas, "Centred", {0, 0}, {200, 100});

    GameObject& backdrop = e.createObject("Backdrop", &canvas);
    auto& b = backdrop.addComponent<UiRect>();
    b.setAnchors({0, 0}, {1, 1});
    b.sizeDelta = {0, 0};

    GameObject& bar = e.createObject("Bar", &canvas);
    auto& t = bar.addComponent<UiRect>();
    t.setAnchors({0, 1}, {1, 1});
    t.pivot = {0.5f, 1.0f};
    t.sizeDelta = {0, 200};
    t.setAnchoredPosition({0, -10});

    expectBox(centred.getComponent<UiRect>()->screenRect(), c.centred);
    expectBox(b.screenRect(), c.backdrop);
    expectBox(t.screenRect(), c.topBar);
}

// Matching the width: 540 wide halves every reference unit; 1080 wide keeps them, and the taller
// screen only gives the canvas more height.
INSTANTIATE_TEST_SUITE_P(
    TwoScreens, UiLayoutScreens,
    ::testing::Values(
        ScreenCase{"HalfSize", 540, 960, {{220, 455}, {320, 505}}, {{0, 0}, {540, 960}}, {{0, 855}, {540, 955}}},
        ScreenCase{
            "Taller", 1080, 2400, {{440, 1150}, {640, 1250}}, {{0, 0}, {1080, 2400}}, {{0, 2190}, {1080, 2390}}}),
    [](const ::testing::TestParamInfo<ScreenCase>& p) { return std::string(p.param.name); });

TEST(UiLayout, ScaleFactorBlendsWidthAndHeightOnALogScale) {
    Engine e;
    Canvas& c = *makeCanvas(e).getComponent<Canvas>();
    struct Case {
        float match, w, h, want;
    } cases[] = {
        {0.0f, 540, 1200, 0.5f},
        {1.0f, 540, 1200, 0.625f},
        {0.5f, 540, 1200, 0.5590170f},  // sqrt(0.5 * 0.625)
        {0.5f, 0, 1200, 1.0f},          // a minimised window keeps a usable factor
    };
    for (const Case& k : cases) {
        c.match = k.match;
        EXPECT_NEAR(c.scaleFactorFor(k.w, k.h), k.want, 1e-5f) << "match " << k.match << " screen " << k.w;
    }
}

TEST(UiLayout, ScaleOfTheElementAndItsParentsShrinksAboutThePivot) {
    Engine e;
    GameObject& canvas = makeCanvas(e);
    GameObject& panel = makeRect(e, canvas, "Panel", {0, 0}, {400, 400});
    panel.transform().setLocalScale({0.5f, 0.5f, 1});
    // Pinned to the panel's top right corner by its own top right corner.
    GameObject& corner = makeRect(e, panel, "Corner", {0, 0}, {100, 100});
    auto& r = *corner.getComponent<UiRect>();
    r.setAnchors({1, 1}, {1, 1});
    r.pivot = {1, 1};
    // Without a UiRect an object fills its parent, scale included.
    GameObject& fill = e.createObject("Fill", &corner);

    // Panel: 200 x 200 reference units about the centre, 100 x 100 pixels.
    expectBox(uiScreenRect(panel), {{220, 430}, {320, 530}});
    // Corner: 50 x 50 reference units at the panel's corner, 25 x 25 pixels.
    expectBox(r.screenRect(), {{295, 505}, {320, 530}});
    expectBox(uiScreenRect(fill), {{295, 505}, {320, 530}});

    corner.transform().setLocalScale({2, 2, 1});  // grows back to the panel's corner, pivot fixed
    expectBox(r.screenRect(), {{270, 480}, {320, 530}});
}

TEST(UiLayout, ObjectsOutsideACanvasHaveNoScreenRect) {
    Engine e;
    GameObject& loose = e.createObject("Loose");
    loose.addComponent<UiRect>();
    EXPECT_FALSE(uiScreenRect(loose).has_value());
}

struct FitCase {
    const char* name;
    AspectRatioFitter::Mode mode;
    float ratio;
    Vec2 parentSize;
    Vec2 wantSize;  // reference units
};

TEST(UiLayout, AspectRatioFitterModes) {
    using M = AspectRatioFitter::Mode;
    const FitCase cases[] = {
        {"none", M::None, 2.0f, {400, 200}, {100, 50}},
        {"width controls height", M::WidthControlsHeight, 1.0f, {400, 200}, {100, 100}},
        {"height controls width", M::HeightControlsWidth, 1.0f, {400, 200}, {50, 50}},
        {"fit, wide parent", M::FitInParent, 1.0f, {400, 200}, {200, 200}},
        {"fit, tall parent", M::FitInParent, 2.0f, {200, 400}, {200, 100}},
        {"envelope, wide parent", M::EnvelopeParent, 1.0f, {400, 200}, {400, 400}},
        {"envelope, tall parent", M::EnvelopeParent, 2.0f, {200, 400}, {800, 400}},
        {"no picture yet", M::FitInParent, 0.0f, {400, 200}, {100, 50}},
    };
    for (const FitCase& c : cases) {
        Engine e;
        e.setScreenSize(1080, 1920);  // one pixel per reference unit
        GameObject& canvas = makeCanvas(e);
        GameObject& parent = makeRect(e, canvas, "Parent", {100, 0}, c.parentSize);
        GameObject& picture = makeRect(e, parent, "Picture", {0, 0}, {100, 50});
        auto& fitter = picture.addComponent<AspectRatioFitter>();
        fitter.aspectMode = c.mode;
        fitter.aspectRatio = c.ratio;
        const auto box = uiScreenRect(picture);
        ASSERT_TRUE(box) << c.name;
        EXPECT_NEAR(box->width(), c.wantSize.x, 1e-3f) << c.name;
        EXPECT_NEAR(box->height(), c.wantSize.y, 1e-3f) << c.name;
        // Every mode keeps the picture centred on its parent (pivot 0.5, no offset).
        EXPECT_NEAR(box->center().x, 640.0f, 1e-3f) << c.name;
        EXPECT_NEAR(box->center().y, 960.0f, 1e-3f) << c.name;
        fitter.setEnabled(false);
        EXPECT_NEAR(uiScreenRect(picture)->width(), 100.0f, 1e-3f) << c.name << ": a disabled fitter still acts";
    }
}

}  // namespace
