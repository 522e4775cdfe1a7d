#pragma once
// The root of a user-interface tree, and groups that fade or block whole branches of it.
//
// A Canvas lays its tree out in reference units: the authored layout assumes a screen of
// `referenceResolution` (portrait 1080 x 1920 by default), and the canvas scales it to the real screen
// (Engine::screenWidth/screenHeight) by one uniform factor, so nothing is stretched out of shape.
// The factor blends matching the width and matching the height on a log scale:
//   factor = (screenW / refW)^(1 - match) * (screenH / refH)^match
// match 0 keeps the reference width filling the screen width, match 1 the height, 0.5 a compromise.
//
// Draw order: canvases with a higher sortOrder draw above lower ones (equal orders: the one created
// later draws above); inside a canvas an object draws above its parent, and a later sibling above an
// earlier one with all its children. A window brought to the front is therefore made the last sibling.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas : public Component {
public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    float match = 0.5f;  // 0 matches the width, 1 the height
    int sortOrder = 0;

    // Pixels per reference unit on a screen of this size.
    [[nodiscard]] float scaleFactorFor(float screenWidth, float screenHeight) const;
    // For the engine's present screen size.
    [[nodiscard]] float scaleFactor() const;
    // A Canvas below another Canvas is only part of that tree: it does not start a tree of its own.
    [[nodiscard]] bool isRootCanvas() const;

    void readFields(FieldReader& reader) override;
};

// Opacity, interactivity and pointer blocking for an object and everything below it. Groups multiply:
// a child's effective alpha is the product of every enabled group from it up to its canvas.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    // false: buttons below ignore presses (the pointer is still caught here, it does not fall through).
    bool interactable = true;
    // false: the pointer passes through everything below, as if it were not there.
    bool blocksRaycasts = true;

    void readFields(FieldReader& reader) override;
};

// The effect of every active, enabled CanvasGroup on `object` and its parents.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};
[[nodiscard]] GroupState groupStateOf(const GameObject& object);
// Folds the groups of `object` itself into `parentState` (for walks down the tree).
[[nodiscard]] GroupState applyGroups(const GroupState& parentState, const GameObject& object);

}  // namespace engine
