#include "game/flight/ScreenMotion.h"

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"

void ScreenMotion::awake() {
    engine::GameObject* shown = screen.get();
    if (!shown) return;
    engine::Vec3 s = shown->transform().localScale();
    s.y = 0.0f;
    shown->transform().setLocalScale(s);
    shown->setActive(false);
}

void ScreenMotion::init() {
    engine::Ref<engine::GameObject> shown = screen;
    engine::Engine& e = engine();
    e.tweens()
        .delayedCall(kDelaySeconds,
                     [shown] {
                         engine::GameObject* g = shown.get();
                         if (!g) return;
                         g->setActive(true);
                         engine::Engine::current()
                             .tweens()
                             .to([shown] { return shown ? shown->transform().localScale().y : 1.0f; },
                                 [shown](float y) {
                                     if (!shown) return;
                                     engine::Vec3 s = shown->transform().localScale();
                                     s.y = y;
                                     shown->transform().setLocalScale(s);
                                 },
                                 1.0f, kUnfoldSeconds)
                             .setTarget(shown.id());
                     })
        .setTarget(gameObject().objectId());
}

void ScreenMotion::readFields(engine::FieldReader& reader) {
    reader.read("screen", screen);
}
