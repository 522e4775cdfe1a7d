/*
 * Waits out the delay, then starts a second tween that takes the text's alpha from its current
 * value to zero. Both carry the object's id as their target, and the lambdas check their Ref, so a
 * label destroyed meanwhile reads as alpha 0 and isn't written.
 */
#include "game/ui/FadeTime.h"

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"

KESTREL_REGISTER_COMPONENT(FadeTime)

void FadeTime::readFields(engine::FieldReader& reader) {
    reader.read("tmpText", tmpText);
}

void FadeTime::start() {
    engine::Ref<engine::UiText> label = tmpText;
    const engine::ObjectId owner = gameObject().objectId();
    engine()
        .tweens()
        .delayedCall(kDelay,
                     [label, owner] {
                         engine::Tween fadeOut =
                             engine::Engine::current().tweens().to([label] { return label ? label->color.a : 0.0f; },
                                                                   [label](float a) {
                                                                       if (label) label->color.a = a;
                                                                   },
                                                                   0.0f, kDuration);
                         // The fade alone is told to ignore the time scale; the delay before it
                         // isn't.
                         fadeOut.setTarget(owner).setIgnoreTimeScale(true);
                     })
        .setTarget(owner);
}
