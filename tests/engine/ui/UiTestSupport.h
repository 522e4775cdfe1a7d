#pragma once
// Small builders for user-interface trees made in code.

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"

namespace uitest {

// A root canvas at the default reference resolution, matching the width, so a 540 x 960 screen shows
// reference units at half size.
inline engine::GameObject& makeCanvas(engine::Engine& e, const std::string& name = "Canvas", int sortOrder = 0) {
    engine::GameObject& g = e.createObject(name);
    auto& c = g.addComponent<engine::Canvas>();
    c.match = 0.0f;
    c.sortOrder = sortOrder;
    return g;
}

// A fixed-size element with its pivot at `center` (reference units from the parent's centre).
inline engine::GameObject& makeRect(engine::Engine& e, engine::GameObject& parent, const std::string& name,
                                    engine::Vec2 center, engine::Vec2 size) {
    engine::GameObject& g = e.createObject(name, &parent);
    auto& r = g.addComponent<engine::UiRect>();
    r.sizeDelta = size;
    r.setAnchoredPosition(center);
    return g;
}

// The same with a picture that catches the pointer.
inline engine::GameObject& makeImage(engine::Engine& e, engine::GameObject& parent, const std::string& name,
                                     engine::Vec2 center, engine::Vec2 size) {
    engine::GameObject& g = makeRect(e, parent, name, center, size);
    g.addComponent<engine::UiImage>();
    return g;
}

// Reference units of a centred canvas (1080 x 1920) to pixels on a 540 x 960 screen.
inline engine::Vec2 px(float refX, float refY) {
    return {270.0f + refX * 0.5f, 480.0f + refY * 0.5f};
}

}  // namespace uitest
