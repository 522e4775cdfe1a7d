/*
 * Works out element rectangles by passing a UiFrame down the tree: canvasFrame makes the root
 * space from the screen size, and childFrame places one object inside its parent's frame.
 * uiFrameOf joins the two for a single object by climbing to the root canvas and then laying out
 * downwards again. Nothing is cached, so each call reflects the present anchors, transforms and
 * fitters. Sizes stay in local units, and only origin and scale carry pixels, until box() converts
 * the corners.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

Vec2 mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

struct ModeName {
    const char* name;
    AspectRatioFitter::Mode mode;
};
constexpr ModeName kModes[] = {
    {"None", AspectRatioFitter::Mode::None},
    {"WidthControlsHeight", AspectRatioFitter::Mode::WidthControlsHeight},
    {"HeightControlsWidth", AspectRatioFitter::Mode::HeightControlsWidth},
    {"FitInParent", AspectRatioFitter::Mode::FitInParent},
    {"EnvelopeParent", AspectRatioFitter::Mode::EnvelopeParent},
};

}  // namespace

UiBox UiFrame::box() const {
    const Vec2 a = toScreen(rectMin);
    const Vec2 b = toScreen(rectMax);
    // A negative scale (a mirrored picture) swaps the corners.
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

Vec2 UiRect::anchoredPosition() const {
    const Vec3& p = transform().localPosition();
    return {p.x, p.y};
}

void UiRect::setAnchoredPosition(Vec2 position) {
    // Local z takes no part in layout, but it is kept so that moving an element does not reset it.
    const Vec3& p = transform().localPosition();
    transform().setLocalPosition({position.x, position.y, p.z});
}

std::optional<UiBox> UiRect::screenRect() const {
    return uiScreenRect(gameObject());
}

void UiRect::readFields(FieldReader& reader) {
    reader.read("anchorMin", anchorMin);
    reader.read("anchorMax", anchorMax);
    reader.read("pivot", pivot);
    reader.read("sizeDelta", sizeDelta);
    if (reader.has("anchoredPosition")) {
        // Starts from the present position, so a part the read leaves untouched is written back
        // unchanged.
        Vec2 p = anchoredPosition();
        reader.read("anchoredPosition", p);
        setAnchoredPosition(p);
    }
}

Vec2 AspectRatioFitter::fitSize(Vec2 laidOut, Vec2 parentSize) const {
    // Also guards the divisions below against a zero ratio.
    if (aspectRatio <= 0.0f) return laidOut;
    switch (aspectMode) {
        case Mode::None:
            return laidOut;
        case Mode::WidthControlsHeight:
            return {laidOut.x, laidOut.x / aspectRatio};
        case Mode::HeightControlsWidth:
            return {laidOut.y * aspectRatio, laidOut.y};
        case Mode::FitInParent:
        case Mode::EnvelopeParent: {
            // A parent without height has no ratio to compare with, so the laid-out size stands.
            if (parentSize.y <= 0.0f) return laidOut;
            // For a parent of 200 by 100 and a ratio of 1, parentWider is true: FitInParent gives
            // 100 by 100, EnvelopeParent gives 200 by 200.
            const bool parentWider = parentSize.x / parentSize.y > aspectRatio;
            // Fit: a wider parent limits by its height; envelope: a wider parent is covered by its width.
            if (parentWider == (aspectMode == Mode::FitInParent)) return {parentSize.y * aspectRatio, parentSize.y};
            return {parentSize.x, parentSize.x / aspectRatio};
        }
    }
    return laidOut;
}

void AspectRatioFitter::readFields(FieldReader& reader) {
    reader.read("aspectRatio", aspectRatio);
    if (reader.has("aspectMode")) {
        std::string name;
        reader.read("aspectMode", name);
        const auto* it =
            std::find_if(std::begin(kModes), std::end(kModes), [&](const ModeName& m) { return name == m.name; });
        if (it == std::end(kModes))
            reader.fail("aspectMode", "unknown mode '" + name + "'");
        else
            aspectMode = it->mode;
    }
}

// The origin and rectMin stay at zero, the screen's bottom left. With a factor of 2, a screen 1080
// pixels wide becomes 540 units, and toScreen turns 540 back into 1080.
UiFrame canvasFrame(const Canvas& canvas, float screenWidth, float screenHeight) {
    const float s = canvas.scaleFactorFor(screenWidth, screenHeight);
    UiFrame f;
    f.scale = {s, s};
    f.rectMax = {screenWidth / s, screenHeight / s};
    return f;
}

UiFrame childFrame(const UiFrame& parent, const GameObject& child) {
    const AspectRatioFitter* fitter = child.getComponent<AspectRatioFitter>();
    // A disabled fitter counts as none, as the overload below expects.
    if (fitter && !fitter->isActiveAndEnabled()) fitter = nullptr;
    return childFrame(parent, child, child.getComponent<UiRect>(), fitter);
}

UiFrame childFrame(const UiFrame& parent, const GameObject& child, const UiRect* rect,
                   const AspectRatioFitter* fitter) {
    // Without a UiRect an object fills its parent; its transform still moves and scales it.
    Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, sizeDelta{0, 0};
    if (const UiRect* r = rect) {
        anchorMin = r->anchorMin;
        anchorMax = r->anchorMax;
        pivot = r->pivot;
        sizeDelta = r->sizeDelta;
    }
    const Vec2 parentSize = parent.rectMax - parent.rectMin;
    // The anchors are stretched only when fitSize will really fit to the parent; with a ratio of 0
    // or less the element keeps its own anchors along with its size.
    if (fitter && fitter->aspectRatio > 0.0f &&
        (fitter->aspectMode == AspectRatioFitter::Mode::FitInParent ||
         fitter->aspectMode == AspectRatioFitter::Mode::EnvelopeParent)) {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
    }
    const Vec2 boxMin = parent.rectMin + mul(parentSize, anchorMin);
    const Vec2 boxSize = mul(parentSize, anchorMax - anchorMin);
    Vec2 size = boxSize + sizeDelta;
    // Must follow the sizeDelta step, since the modes that derive one side from the other start
    // from the laid-out size.
    if (fitter) size = fitter->fitSize(size, parentSize);

    const Vec3& lp = child.transform().localPosition();
    const Vec3& ls = child.transform().localScale();
    // The pivot is placed within the anchor box, not within the final size, so a sizeDelta or
    // fitter grows the element about its pivot. In a parent 400 wide with both anchors and the
    // pivot at 0.5 and a sizeDelta of 100, the pivot lands at 200 and the rectangle runs from -50
    // to 50 around it.
    const Vec2 pivotInParent = boxMin + mul(boxSize, pivot) + Vec2{lp.x, lp.y};

    UiFrame f;
    f.origin = parent.toScreen(pivotInParent);
    // Scales multiply down the tree, so a child inherits its parent's scale, while its origin was
    // already placed with the parent's scale alone.
    f.scale = mul(parent.scale, {ls.x, ls.y});
    f.rectMin = mul(pivot, size) * -1.0f;
    f.rectMax = mul(Vec2{1, 1} - pivot, size);
    return f;
}

std::optional<UiFrame> uiFrameOf(const GameObject& object) {
    std::vector<const GameObject*> chain;
    const Canvas* root = nullptr;
    // The root canvas's own object is not put in the chain, as its frame is the whole screen; a
    // canvas that is not a root is laid out like any other object.
    for (const GameObject* g = &object; g; g = g->parent()) {
        if (const Canvas* c = g->getComponent<Canvas>(); c && c->isRootCanvas()) {
            root = c;
            break;
        }
        chain.push_back(g);
    }
    if (!root) return std::nullopt;
    const Engine& e = root->engine();
    UiFrame f = canvasFrame(*root, e.screenWidth(), e.screenHeight());
    // The chain was gathered from the child upwards, and each frame needs its parent's, so it is
    // walked backwards.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) f = childFrame(f, **it);
    return f;
}

std::optional<UiBox> uiScreenRect(const GameObject& object) {
    if (auto f = uiFrameOf(object)) return f->box();
    return std::nullopt;
}

}  // namespace engine
