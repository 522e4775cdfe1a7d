#include "game/startup/Splash.h"

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistration.h"

KESTREL_REGISTER_COMPONENT(Splash)

void Splash::start() {
    engine::Engine& e = engine();
    // Bound to the splash object, so the call dies with its scene.
    e.tweens()
        .delayedCall(
            kWaitSeconds, [&e] { (void)e.loadSceneAsync(kNextScene); }, true)
        .setTarget(gameObject().objectId());
}
