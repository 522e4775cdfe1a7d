/*
 * Fills the given registry with name-to-type entries: camera, drawing, audio and physics types
 * directly, the UI types through registerUiComponents().
 */
#include "engine/core/EngineComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PathLine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"

namespace engine {

void registerEngineComponents(ComponentRegistry& registry) {
    // The name is a separate string, so renaming the class leaves the registered name as it was.
    registry.add<Camera>("Camera");
    registry.add<PathLine>("PathLine");
    registry.add<SpriteRenderer>("SpriteRenderer");
    registry.add<AudioSource>("AudioSource");
    registry.add<ParticleEffect>("ParticleEffect");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<Rigidbody>("Rigidbody");
    registerUiComponents(registry);
}

}  // namespace engine
