/*
 * Schedules the removal of the component's own object through the tween service; the callback
 * holds a Ref, so an object already gone by then is skipped.
 */
#include "game/ui/DestroyTime.h"

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistration.h"

KESTREL_REGISTER_COMPONENT(DestroyTime)

void DestroyTime::start() {
    engine::Ref<engine::GameObject> self = &gameObject();
    engine()
        .tweens()
        .delayedCall(kDelay,
                     [self] {
                         if (engine::GameObject* g = self.get()) engine::Engine::current().destroy(g);
                     })
        .setTarget(gameObject().objectId());
}
