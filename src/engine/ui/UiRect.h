#pragma once
// Layout of user-interface elements: where each element's rectangle lies on the screen.
//
// Every object under a Canvas has a rectangle. With a UiRect it is placed by anchors, pivot, size delta
// and the object's local position; without one it fills its parent. All values are in the canvas's
// reference units (see Canvas.h) and become pixels only at the end, so one layout serves every screen.
//
//   anchorMin / anchorMax  corners of the anchor box, as fractions (0..1) of the parent's rectangle.
//                          Equal anchors pin the element to one point of the parent (fixed size);
//                          (0,0)-(1,1) stretches it with the parent (full-screen backdrops).
//   sizeDelta              the element's size minus the anchor box's size: for pinned anchors its size,
//                          for stretched anchors how much larger (or, negative, smaller) than the box.
//   pivot                  the point of the element (fractions of its own size) that sits at the anchor
//                          point, and about which it scales.
//   anchored position      the transform's local position x and y: the pivot's offset from the anchor
//                          point (the anchor box's point at `pivot`). Tweens of the local position move
//                          the element; local z is ignored by layout.
//   scale                  the transform's local scale x and y, about the pivot; it applies to the
//                          children too (a pressed button squashes its label with it).
//
// Rotation is not part of layout or hit-testing: the renderer turns an element's picture about its
// pivot (UiDrawItem::rotationDegrees), its rectangle stays axis-aligned.
// Screen rectangles are in pixels, origin at the bottom left, y up, like Input's pointer position.

#include <optional>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas;

// An axis-aligned rectangle in pixels.
struct UiBox {
    Vec2 min;
    Vec2 max;
    [[nodiscard]] float width() const { return max.x - min.x; }
    [[nodiscard]] float height() const { return max.y - min.y; }
    [[nodiscard]] Vec2 size() const { return {width(), height()}; }
    [[nodiscard]] Vec2 center() const { return (min + max) * 0.5f; }
    // Edges included, so a press on the shared edge of two touching buttons hits the one on top.
    [[nodiscard]] bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// An element's local layout space and its rectangle in it: pixel = origin + scale * local, per axis.
struct UiFrame {
    Vec2 origin{};
    Vec2 scale{1.0f, 1.0f};
    Vec2 rectMin{};  // the element's rectangle in local units (before scale)
    Vec2 rectMax{};
    [[nodiscard]] Vec2 toScreen(Vec2 local) const {
        return {origin.x + scale.x * local.x, origin.y + scale.y * local.y};
    }
    [[nodiscard]] UiBox box() const;
    // The pivot is the local origin.
    [[nodiscard]] Vec2 pivotOnScreen() const { return origin; }
};

class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};

    // The transform's local x and y (see the top of this file).
    [[nodiscard]] Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 position);
    // Both anchors at once: (0,0)-(1,1) with sizeDelta 0 fills the parent.
    void setAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }

    // The rectangle on the screen now; empty when the object is not under a root Canvas.
    [[nodiscard]] std::optional<UiBox> screenRect() const;

    // "anchoredPosition" is read into the transform's local x and y.
    void readFields(FieldReader& reader) override;
};

// Keeps an element's width and height in a ratio (width / height), for pictures of a known shape.
class AspectRatioFitter : public Component {
public:
    enum class Mode {
        None,                 // does nothing
        WidthControlsHeight,  // the laid-out width stays, the height follows
        HeightControlsWidth,  // the laid-out height stays, the width follows
        FitInParent,          // as large as fits inside the parent, whole picture visible
        EnvelopeParent,       // as small as covers the parent, parts cut off
    };
    Mode aspectMode = Mode::None;
    float aspectRatio = 1.0f;

    // Fitting in or around the parent stretches the anchors over the parent and centres by the pivot;
    // the anchored position still offsets it. A ratio of 0 or less (no picture yet) leaves the size alone.
    [[nodiscard]] Vec2 fitSize(Vec2 laidOut, Vec2 parentSize) const;

    // Mode names as in the enum: "WidthControlsHeight", ...
    void readFields(FieldReader& reader) override;
};

// ---- layout functions, for the event system, the draw list and tests ----

// The space of a root canvas: the whole screen.
[[nodiscard]] UiFrame canvasFrame(const Canvas& canvas, float screenWidth, float screenHeight);
// The frame of `child` inside its parent's frame.
[[nodiscard]] UiFrame childFrame(const UiFrame& parent, const GameObject& child);
// The same with the child's UiRect and its fitter already found (each may be nullptr; the fitter is
// only passed when active and enabled).
[[nodiscard]] UiFrame childFrame(const UiFrame& parent, const GameObject& child, const UiRect* rect,
                                 const AspectRatioFitter* activeFitter);
// The frame of any object, found by walking up to its root canvas; empty when there is none.
[[nodiscard]] std::optional<UiFrame> uiFrameOf(const GameObject& object);
[[nodiscard]] std::optional<UiBox> uiScreenRect(const GameObject& object);

}  // namespace engine
