/*
 * Flattens the canvas trees into one list of graphics in draw order, which serves both pointer
 * hits and drawing. rebuildIfChanged() keeps the shape of the trees until the structure version
 * moves, while elements() works out frames, group states and angles afresh on each call. process()
 * turns button edges into pointerDown() and pointerUp(), which share pressed_ so that a click
 * needs both ends on the same button. collectDrawItems() reads the same list from back to front.
 */
#include "engine/ui/UiEventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"

namespace engine {

namespace {

// Starts at `from` itself, so a press on a button's label finds the button above it. A disabled
// match is passed over and the climb goes on, up to and including the root canvas.
template <class T>
T* firstUp(const GameObject* from) {
    for (const GameObject* g = from; g; g = g->parent()) {
        for (const auto& c : g->components())
            if (c->isA<T>() && c->isActiveAndEnabled()) return static_cast<T*>(c.get());
        if (const Canvas* c = g->getComponent<Canvas>(); c && c->isRootCanvas()) break;
    }
    return nullptr;
}

// The first component of type T on the object when it is active and enabled, as the draw list asks.
template <class T>
const T* activeFirst(const GameObject& object) {
    // Only the first component of the type counts: when it is disabled, a second, enabled one is
    // not used, unlike in firstUp().
    const T* t = object.getComponent<T>();
    return t && t->isActiveAndEnabled() ? t : nullptr;
}

}  // namespace

// Stores a parent before its children and siblings in order. elements() relies on this: one
// forward pass finds the parent's results ready, and the order of nodes is the draw order. An
// inactive object leaves out its whole branch.
void UiEventSystem::addNode(const GameObject& object, std::int32_t parent) {
    if (!object.activeSelf()) return;
    Node n{&object,
           parent,
           object.getComponent<UiRect>(),
           activeFirst<AspectRatioFitter>(object),
           activeFirst<UiButton>(object),
           0,
           0,
           0,
           0};
    n.firstGroup = static_cast<std::uint32_t>(groups_.size());
    n.firstGraphic = static_cast<std::uint32_t>(graphics_.size());
    for (const auto& c : object.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->isA<CanvasGroup>()) groups_.push_back(static_cast<const CanvasGroup*>(c.get()));
        if (c->isA<UiGraphic>()) graphics_.push_back(static_cast<const UiGraphic*>(c.get()));
    }
    // The ranges are half-open and must be closed before the recursion below, or they would take
    // in the children's groups and graphics.
    n.groupEnd = static_cast<std::uint32_t>(groups_.size());
    n.graphicEnd = static_cast<std::uint32_t>(graphics_.size());
    const auto self = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(n);
    for (const auto& child : object.children()) addNode(*child, self);
}

void UiEventSystem::rebuildIfChanged(Engine& engine) {
    const std::uint64_t version = GameObject::structureVersion();
    if (version == structureVersion_) return;
    // The lists hold plain pointers into the scene, so they are good only for the structure
    // version they were built from.
    structureVersion_ = version;
    trees_.clear();
    nodes_.clear();
    groups_.clear();
    graphics_.clear();
    for (const Canvas* c : engine.findObjectsOfType<Canvas>()) {
        // A nested canvas is reached through its root's children; starting a tree here as well
        // would list its graphics twice.
        if (!c->isRootCanvas()) continue;
        Tree t{c, static_cast<std::uint32_t>(nodes_.size()), 0};
        addNode(c->gameObject(), -1);
        t.nodeEnd = static_cast<std::uint32_t>(nodes_.size());
        trees_.push_back(t);
    }
}

// The returned list is a shared buffer that the next call refills, so don't keep the reference
// across code that may call raycast() or elements() again. Sorting on each call lets a changed
// sortOrder take effect without a rebuild.
const std::vector<UiEventSystem::Element>& UiEventSystem::elements(Engine& engine, bool withRotation) {
    rebuildIfChanged(engine);
    // Active root canvases, lowest sortOrder first; equal orders keep creation order, later on top.
    sorted_.clear();
    for (const Tree& t : trees_) sorted_.push_back(&t);
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const Tree* a, const Tree* b) { return a->canvas->sortOrder < b->canvas->sortOrder; });
    frames_.resize(nodes_.size());
    states_.resize(nodes_.size());
    rotations_.resize(nodes_.size());
    elements_.clear();
    for (const Tree* t : sorted_) {
        const Canvas& canvas = *t->canvas;
        const GameObject& root = canvas.gameObject();
        GroupState above;
        // The nodes begin at the canvas, so groups on objects above it are folded in here, once
        // per tree.
        if (root.parent()) above = groupStateOf(*root.parent());
        for (std::uint32_t i = t->firstNode; i < t->nodeEnd; ++i) {
            const Node& n = nodes_[i];
            UiFrame& frame = frames_[i];
            GroupState groups = above;
            float rotation = 0.0f;
            if (n.parent < 0) {
                // The canvas itself stands for the screen; its own transform does not move the tree.
                frame = canvasFrame(canvas, engine.screenWidth(), engine.screenHeight());
            } else {
                const auto p = static_cast<std::size_t>(n.parent);
                frame = childFrame(frames_[p], *n.object, n.rect, n.fitter);
                groups = states_[p];
                rotation = rotations_[p];
            }
            for (std::uint32_t k = n.firstGroup; k < n.groupEnd; ++k) {
                const CanvasGroup* g = groups_[k];
                // A group at 0.5 below another at 0.5 leaves 0.25 for its graphics.
                groups.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
                groups.interactable = groups.interactable && g->interactable;
                groups.blocksRaycasts = groups.blocksRaycasts && g->blocksRaycasts;
            }
            // Angles add up down the tree: 30 degrees on a parent and 15 on its child give 45.
            // raycast() leaves them out, as its box test doesn't read them.
            if (withRotation) rotation = rotation + n.object->transform().localEulerAngles().z;
            states_[i] = groups;
            rotations_[i] = rotation;
            for (std::uint32_t k = n.firstGraphic; k < n.graphicEnd; ++k)
                elements_.push_back({graphics_[k], frame, groups, rotation, canvas.sortOrder, n.button});
        }
    }
    return elements_;
}

GameObject* UiEventSystem::raycast(Engine& engine, Vec2 screen) {
    const std::vector<Element>& all = engine.ui().elements(engine, false);
    // Walks from the topmost graphic down, so the first match wins. Alpha is not tested: a fully
    // transparent graphic can still catch the pointer.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->graphic->raycastTarget && it->groups.blocksRaycasts && it->frame.box().contains(screen))
            return &it->graphic->gameObject();
    return nullptr;
}

void UiEventSystem::process(Engine& engine, const Input& input) {
    const Vec2 p = input.pointerPosition();
    const bool down = input.getButtonDown("Fire1");
    // Down goes before up, so a press and release reported together still make a click.
    if (down) pointerDown(engine, p);
    const bool up = input.getButtonUp("Fire1");
    if (up) pointerUp(engine, p);
    // A pointer that stays put over a tree that kept its shape is over the same thing as before.
    const bool moved = !hasLastPointer_ || !(p == lastPointer_);
    hasLastPointer_ = true;
    lastPointer_ = p;
    if (down || up || moved || hitTestVersion_ != GameObject::structureVersion()) {
        hitTestVersion_ = GameObject::structureVersion();
        pointerOverUi_ = raycast(engine, p) != nullptr;
    }
}

void UiEventSystem::release() {
    if (UiButton* b = pressed_.get()) b->setPressed(false);
    pressed_ = nullptr;
}

void UiEventSystem::pointerDown(Engine& engine, Vec2 screen) {
    release();  // a press that never saw its release (the window lost focus) ends here
    GameObject* hit = raycast(engine, screen);
    pointerOverUi_ = hit != nullptr;
    if (!hit) return;
    PointerTrigger* trigger = firstUp<PointerTrigger>(hit);
    // Both are looked up before any callback runs, so callbacks that rearrange the tree don't
    // change which button this press is for.
    Ref<UiButton> button = firstUp<UiButton>(hit);
    if (trigger) trigger->onPointerDown.invoke();
    // The trigger's callbacks may have switched the button off or made it non-interactable.
    if (UiButton* b = button.get(); b && b->isActiveAndEnabled() && b->isInteractable()) {
        pressed_ = b;
        b->setPressed(true);
    }
}

void UiEventSystem::pointerUp(Engine& engine, Vec2 screen) {
    // release() clears pressed_, so the button is copied first. The pressed look thus ends before
    // onClick runs, and also when the release lands elsewhere.
    Ref<UiButton> pressed = pressed_;
    release();
    GameObject* hit = raycast(engine, screen);
    pointerOverUi_ = hit != nullptr;
    UiButton* b = pressed.get();
    if (!b || !hit || firstUp<UiButton>(hit) != b) return;
    b->click();
}

std::vector<UiDrawItem> collectDrawItems(Engine& engine) {
    std::vector<UiDrawItem> out;
    for (const UiEventSystem::Element& e : engine.ui().elements(engine, true)) {
        const UiGraphic& g = *e.graphic;
        // Group alpha 0.5, fadeMultiplier 0.5 and colour alpha 0.8 give 0.2. A fadeMultiplier
        // above 1 counts as 1, so it can't undo a group's fade.
        const float alpha =
            std::clamp(e.groups.alpha * std::clamp(g.fadeMultiplier, 0.0f, 1.0f) * g.color.a, 0.0f, 1.0f);
        if (alpha <= 0.0f) continue;
        UiDrawItem item;
        if (g.isA<UiImage>()) {
            item.kind = UiDrawItem::Kind::Image;
            item.image = static_cast<const UiImage*>(&g);
        } else if (g.isA<UiRawImage>()) {
            item.kind = UiDrawItem::Kind::RawImage;
            item.rawImage = static_cast<const UiRawImage*>(&g);
        } else if (g.isA<UiText>()) {
            item.kind = UiDrawItem::Kind::Text;
            item.text = static_cast<const UiText*>(&g);
        } else {
            continue;  // a graphic kind the front end cannot draw
        }
        item.rect = e.frame.box();
        item.pivot = e.frame.pivotOnScreen();
        item.rotationDegrees = e.rotation;
        item.pixelScale = e.frame.scale;
        item.alpha = alpha;
        item.color = {g.color.r, g.color.g, g.color.b, alpha};
        item.interactable = e.groups.interactable;
        if (const UiButton* b = e.button) {
            item.pressed = b->isPressed();
            // The button's own flag is enough here, because the groups are already folded into
            // e.groups. The button is the one on the graphic's own object, so a label on a child
            // object doesn't take on its pressed state.
            item.interactable = item.interactable && b->interactable;
        }
        item.sortOrder = e.sortOrder;
        out.push_back(item);
    }
    return out;
}

}  // namespace engine
