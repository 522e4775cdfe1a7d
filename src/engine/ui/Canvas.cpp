/*
 * Works out the uniform scale of a canvas and folds the opacity and input flags of groups down a
 * branch of objects. groupStateOf() climbs from an object to its root canvas, then calls
 * applyGroups() from the top down. Nothing is cached: a call reads the fields and parents as they
 * are at that moment.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"

namespace engine {

float Canvas::scaleFactorFor(float screenWidth, float screenHeight) const {
    // A zero-sized reference or screen (a minimised window) would give log(0): keep the layout usable.
    if (screenWidth <= 0 || screenHeight <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const float m = std::clamp(match, 0.0f, 1.0f);
    // On a 2160 x 1920 screen with the default 1080 x 1920 reference and match 0.5, logW is ln 2
    // and logH is 0, giving exp(0.5 * ln 2), about 1.41.
    const float logW = std::log(screenWidth / referenceResolution.x);
    const float logH = std::log(screenHeight / referenceResolution.y);
    return std::exp(logW + (logH - logW) * m);
}

float Canvas::scaleFactor() const {
    return scaleFactorFor(engine().screenWidth(), engine().screenHeight());
}

bool Canvas::isRootCanvas() const {
    for (const GameObject* g = gameObject().parent(); g; g = g->parent())
        if (g->getComponent<Canvas>()) return false;
    return true;
}

void Canvas::readFields(FieldReader& reader) {
    reader.read("referenceResolution", referenceResolution);
    reader.read("match", match);
    reader.read("sortOrder", sortOrder);
}

void CanvasGroup::readFields(FieldReader& reader) {
    reader.read("alpha", alpha);
    reader.read("interactable", interactable);
    reader.read("blocksRaycasts", blocksRaycasts);
}

GroupState applyGroups(const GroupState& parentState, const GameObject& object) {
    GroupState s = parentState;
    for (const auto& c : object.components()) {
        if (!c->isA<CanvasGroup>() || !c->isActiveAndEnabled()) continue;
        const auto* g = static_cast<const CanvasGroup*>(c.get());
        s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    }
    return s;
}

GroupState groupStateOf(const GameObject& object) {
    std::vector<const GameObject*> chain;
    for (const GameObject* g = &object; g; g = g->parent()) {
        chain.push_back(g);
        // The canvas object is already in the chain when the climb stops, so groups on the canvas
        // itself count too.
        if (const Canvas* c = g->getComponent<Canvas>(); c && c->isRootCanvas()) break;
    }
    GroupState s;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) s = applyGroups(s, **it);
    return s;
}

}  // namespace engine
