/*
 * Walks the camera, the scene objects and the canvas draw items in a fixed order and feeds the
 * values that shape the picture into one running hash. Objects are visited recursively from the
 * roots of the active scene and then the persistent one. Playing particle effects are not hashed
 * but raise a flag that travels by reference through the walk. Anything new that the renderer
 * reads has to be folded here too, or a change in it would leave the hash as it was.
 */
#include "frontend/FrameSignature.h"

#include <cstring>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PathLine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiGraphic.h"
#include "frontend/HashFold.h"

namespace frontend {

namespace {

class Fold : public HashFold {
public:
    // The length goes in first so that neighbouring texts cannot run together: "ab" then "c" would
    // otherwise fold the same bytes as "a" then "bc".
    void text(std::string_view s) {
        number(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    void vec(const engine::Vec2& v) {
        number(v.x);
        number(v.y);
    }
    void vec(const engine::Vec3& v) {
        number(v.x);
        number(v.y);
        number(v.z);
    }
    void color(const engine::Color& c) {
        number(c.r);
        number(c.g);
        number(c.b);
        number(c.a);
    }
    void box(const engine::UiBox& b) {
        vec(b.min);
        vec(b.max);
    }
};

// An inactive object, or one about to be destroyed, is left out with its whole subtree, so hiding
// a parent changes the hash through every sprite below it.
void foldObject(const engine::GameObject& object, Fold& f, bool& moving) {
    if (!object.activeSelf() || object.isDestroyRequested()) return;
    for (const auto& c : object.components()) {
        if (!c->isActiveAndEnabled() || c->isDestroyRequested()) continue;
        if (const auto* sprite = dynamic_cast<const engine::SpriteRenderer*>(c.get())) {
            const engine::Transform& t = object.transform();
            f.vec(t.position());
            f.vec(t.forward());
            f.vec(t.lossyScale());
            f.text(sprite->sprite);
            f.vec(sprite->size);
            f.color(sprite->color);
            f.number(static_cast<std::uint64_t>(sprite->sortingOrder));
        } else if (const auto* line = dynamic_cast<const engine::PathLine*>(c.get())) {
            f.number(static_cast<std::uint64_t>(line->objectId().key()));
            // The revision stands in for the line's contents, which are not read here: a change to
            // the line shows in the hash only if its revision changes with it.
            f.number(static_cast<std::uint64_t>(line->revision()));
        } else if (const auto* fx = dynamic_cast<const engine::ParticleEffect*>(c.get()); fx && fx->isPlaying()) {
            // The particles' own state is not folded in, so the hash can stay equal while they
            // move; the caller has to look at the flag as well.
            moving = true;
        }
    }
    for (const auto& child : object.children()) foldObject(*child, f, moving);
}

void foldItem(const engine::UiDrawItem& item, Fold& f) {
    f.number(static_cast<std::uint64_t>(item.kind));
    f.box(item.rect);
    f.vec(item.pivot);
    f.number(item.rotationDegrees);
    f.vec(item.pixelScale);
    f.color(item.color);
    // Two flags packed into one number: pressed adds 1 and interactable adds 2, so a pressed,
    // interactable item gives 3.
    f.number(static_cast<std::uint64_t>((item.pressed ? 1 : 0) | (item.interactable ? 2 : 0)));
    f.number(static_cast<std::uint64_t>(item.sortOrder));
    if (item.image) {
        f.text(item.image->sprite);
        f.number(static_cast<std::uint64_t>(item.image->fillMethod));
        f.number(item.image->fillAmount);
    }
    if (item.rawImage) {
        f.text(item.rawImage->texture);
        f.number(item.rawImage->uvRect.x);
        f.number(item.rawImage->uvRect.y);
        f.number(item.rawImage->uvRect.z);
        f.number(item.rawImage->uvRect.w);
    }
    if (item.text) {
        f.text(item.text->text);
        f.text(item.text->font);
        f.number(item.text->fontSize);
        f.number(static_cast<std::uint64_t>(item.text->alignment));
    }
}

}  // namespace

FrameSignature frameSignature(engine::Engine& engine) {
    Fold f;
    bool moving = false;
    f.number(engine.screenWidth());
    f.number(engine.screenHeight());
    f.text(engine.sky());
    if (const engine::Camera* cam = engine::Camera::main()) {
        const engine::Transform& t = cam->transform();
        f.vec(t.position());
        f.vec(t.forward());
        // Only the value that the current projection uses is folded, so changing the field of view
        // of an orthographic camera does not count as a new picture.
        f.number(cam->orthographic ? cam->orthographicSize : cam->fieldOfView);
        f.color(cam->background);
    }
    for (engine::Scene* scene : {engine.activeScene(), engine.persistentScene()})
        if (scene)
            for (const auto& root : scene->roots()) foldObject(*root, f, moving);
    for (const engine::UiDrawItem& item : engine::collectDrawItems(engine)) foldItem(item, f);
    return {f.value(), moving};
}

}  // namespace frontend
