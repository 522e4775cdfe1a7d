#pragma once
// Pointer hit-testing for the user interface, and the list of what the front end draws.
//
// Hooking it into the frame: call UiEventSystem::process(engine, engine.input()) once per frame right
// after the input is latched (Input::beginFrame), before start and update hooks, so game code in
// update() can already ask isPointerOverUi() about this frame's press. Triggers and clicks therefore
// run early in the frame, before update().
//
// Which element a press reaches: the topmost raycast target under the pointer, the reverse of the draw
// order (Canvas.h): the root canvas of the highest sortOrder first, then within it later siblings and
// children before earlier ones. A raycast target is an active, enabled UiGraphic with raycastTarget set
// that lies under no CanvasGroup with blocksRaycasts false. Opacity does not matter: a fully faded
// element still catches the pointer unless its group stops blocking. From the element hit, the press
// goes up the parents to the first PointerTrigger (pointer down) and, separately, the first UiButton
// (press and click); a button that is not interactable keeps the press from going further up.
//
// The system keeps the list of what the canvases hold (objects, rectangles, groups, graphics) and builds
// it again only when the scene's structure changes (GameObject::structureVersion: parents, sibling order,
// active and enabled flags, components). Positions, sizes and group settings are read afresh whenever
// something is hit-tested or drawn. process() hit-tests only in a frame in which the pointer moved, was
// pressed or released, or the structure changed.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"

namespace engine {

class Engine;
class Input;
class GameObject;
class UiGraphic;
class UiImage;
class UiRawImage;
class UiText;

class UiEventSystem {
public:
    // Reads this frame's "Fire1" down and up and the pointer position.
    void process(Engine& engine, const Input& input);

    // Whether the pointer's position this frame is over a raycast target of the user interface, so game
    // input can ignore presses that land on a window. The game's path drawing does not ask; the
    // simulator may.
    [[nodiscard]] bool isPointerOverUi() const { return pointerOverUi_; }

    // The same steps as process() for one press or release, for the simulator and tests.
    void pointerDown(Engine& engine, Vec2 screen);
    void pointerUp(Engine& engine, Vec2 screen);

    // The button holding the present press, or nullptr.
    [[nodiscard]] UiButton* pressedButton() const { return pressed_.get(); }

    // The object of the topmost raycast target at a screen point (pixels), or nullptr.
    [[nodiscard]] static GameObject* raycast(Engine& engine, Vec2 screen);

    // One visible element with its place worked out, in draw order.
    struct Element {
        const UiGraphic* graphic;
        UiFrame frame;
        GroupState groups;
        float rotation;  // degrees, summed down the tree; only when asked for
        int sortOrder;
        const UiButton* button;  // the first active and enabled button on the graphic's object
    };
    // Every element of every active root canvas, in draw order. Valid until the next call.
    const std::vector<Element>& elements(Engine& engine, bool withRotation);

private:
    // One object of a canvas tree, in the order the tree is drawn (parents before children).
    struct Node {
        const GameObject* object;
        std::int32_t parent;  // node index of the parent; -1 for the canvas's own object
        const UiRect* rect;
        const AspectRatioFitter* fitter;  // only an active and enabled one
        const UiButton* button;           // the same
        std::uint32_t firstGroup, groupEnd;
        std::uint32_t firstGraphic, graphicEnd;
    };
    struct Tree {
        const Canvas* canvas;
        std::uint32_t firstNode, nodeEnd;
    };

    void rebuildIfChanged(Engine& engine);
    void addNode(const GameObject& object, std::int32_t parent);
    void release();

    Ref<UiButton> pressed_;
    bool pointerOverUi_ = false;
    bool hasLastPointer_ = false;
    Vec2 lastPointer_;

    std::uint64_t structureVersion_ = 0;  // the version the trees were built at; 0 never
    std::uint64_t hitTestVersion_ = 0;    // the version process() last hit-tested at
    std::vector<Tree> trees_;             // creation order of the canvases
    std::vector<Node> nodes_;
    std::vector<const CanvasGroup*> groups_;
    std::vector<const UiGraphic*> graphics_;
    std::vector<const Tree*> sorted_;
    std::vector<UiFrame> frames_;     // per node, scratch of elements()
    std::vector<GroupState> states_;  // the same
    std::vector<float> rotations_;    // the same
    std::vector<Element> elements_;
};

// One element to draw, with everything worked out that needs the tree.
struct UiDrawItem {
    enum class Kind { Image, RawImage, Text };
    Kind kind = Kind::Image;
    // Exactly one is set, by kind: where the sprite, fill, texture, uv rect or text come from.
    const UiImage* image = nullptr;
    const UiRawImage* rawImage = nullptr;
    const UiText* text = nullptr;
    UiBox rect;                    // pixels, origin bottom left
    Vec2 pivot;                    // pixels; the picture turns about this point
    float rotationDegrees = 0.0f;  // about the screen's normal, counter-clockwise, summed down the tree
    Vec2 pixelScale{1.0f, 1.0f};   // pixels per reference unit (canvas factor and scales): font size * y
    float alpha = 1.0f;            // groups * fade multiplier * the colour's own alpha
    Color color;                   // the element's colour with `alpha` as its alpha
    bool pressed = false;          // a button on the same object is held down
    bool interactable = true;      // the groups above (and a button on the same object) allow presses
    int sortOrder = 0;             // of its root canvas
};

// The visible elements of every active root canvas in draw order (first drawn first). Elements whose
// effective alpha is 0 are left out. The pointers are valid until the tree changes; build the list
// again every frame.
[[nodiscard]] std::vector<UiDrawItem> collectDrawItems(Engine& engine);

}  // namespace engine
