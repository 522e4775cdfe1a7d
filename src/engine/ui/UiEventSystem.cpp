#include "engine/ui/UiEventSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"

namespace engine {

namespace {

struct Element {
    const UiGraphic* graphic;
    UiFrame frame;
    GroupState groups;
    float rotation;
    int sortOrder;
};

// Active root canvases, lowest sortOrder first; equal orders keep creation order, later on top.
std::vector<Canvas*> rootCanvases(Engine& engine) {
    std::vector<Canvas*> out;
    for (Canvas* c : engine.findObjectsOfType<Canvas>())
        if (c->isRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

void visit(const GameObject& object, const UiFrame& frame, const GroupState& parentGroups, float parentRotation,
           int sortOrder, std::vector<Element>& out) {
    if (!object.activeSelf()) return;
    const GroupState groups = applyGroups(parentGroups, object);
    const float rotation = parentRotation + object.transform().localEulerAngles().z;
    for (const auto& c : object.components())
        if (const auto* g = dynamic_cast<const UiGraphic*>(c.get()); g && g->isActiveAndEnabled())
            out.push_back({g, frame, groups, rotation, sortOrder});
    for (const auto& child : object.children())
        visit(*child, childFrame(frame, *child), groups, rotation, sortOrder, out);
}

// Every element of every active root canvas, in draw order.
std::vector<Element> elements(Engine& engine) {
    std::vector<Element> out;
    for (const Canvas* canvas : rootCanvases(engine)) {
        const GameObject& root = canvas->gameObject();
        // The canvas itself stands for the screen; its own transform does not move the tree.
        const UiFrame frame = canvasFrame(*canvas, engine.screenWidth(), engine.screenHeight());
        GroupState above;
        if (root.parent()) above = groupStateOf(*root.parent());
        visit(root, frame, above, 0.0f, canvas->sortOrder, out);
    }
    return out;
}

template <class T>
T* firstUp(const GameObject* from) {
    for (const GameObject* g = from; g; g = g->parent()) {
        for (T* t : g->getComponents<T>())
            if (t->isActiveAndEnabled()) return t;
        if (const Canvas* c = g->getComponent<Canvas>(); c && c->isRootCanvas()) break;
    }
    return nullptr;
}

}  // namespace

GameObject* UiEventSystem::raycast(Engine& engine, Vec2 screen) {
    const std::vector<Element> all = elements(engine);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->graphic->raycastTarget && it->groups.blocksRaycasts && it->frame.box().contains(screen))
            return &it->graphic->gameObject();
    return nullptr;
}

void UiEventSystem::process(Engine& engine, const Input& input) {
    const Vec2 p = input.pointerPosition();
    if (input.getButtonDown("Fire1")) pointerDown(engine, p);
    if (input.getButtonUp("Fire1")) pointerUp(engine, p);
    pointerOverUi_ = raycast(engine, p) != nullptr;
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
    Ref<UiButton> button = firstUp<UiButton>(hit);
    if (trigger) trigger->onPointerDown.invoke();
    // The trigger's callbacks may have switched the button off or made it non-interactable.
    if (UiButton* b = button.get(); b && b->isActiveAndEnabled() && b->isInteractable()) {
        pressed_ = b;
        b->setPressed(true);
    }
}

void UiEventSystem::pointerUp(Engine& engine, Vec2 screen) {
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
    for (const Element& e : elements(engine)) {
        const UiGraphic& g = *e.graphic;
        const float alpha =
            std::clamp(e.groups.alpha * std::clamp(g.fadeMultiplier, 0.0f, 1.0f) * g.color.a, 0.0f, 1.0f);
        if (alpha <= 0.0f) continue;
        UiDrawItem item;
        if (const auto* image = dynamic_cast<const UiImage*>(&g)) {
            item.kind = UiDrawItem::Kind::Image;
            item.image = image;
        } else if (const auto* raw = dynamic_cast<const UiRawImage*>(&g)) {
            item.kind = UiDrawItem::Kind::RawImage;
            item.rawImage = raw;
        } else if (const auto* text = dynamic_cast<const UiText*>(&g)) {
            item.kind = UiDrawItem::Kind::Text;
            item.text = text;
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
        if (const UiButton* b = g.gameObject().getComponent<UiButton>(); b && b->isActiveAndEnabled()) {
            item.pressed = b->isPressed();
            item.interactable = item.interactable && b->interactable;
        }
        item.sortOrder = e.sortOrder;
        out.push_back(item);
    }
    return out;
}

}  // namespace engine
