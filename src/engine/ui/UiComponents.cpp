/*
 * Fills the given registry with one name-to-type pair per component; a new component needs its own
 * line here to be registered, while UiGraphic, the base of the image and text types, has none.
 */
#include "engine/ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"

namespace engine {

void registerUiComponents(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas");
    registry.add<CanvasGroup>("CanvasGroup");
    registry.add<UiRect>("UiRect");
    registry.add<AspectRatioFitter>("AspectRatioFitter");
    registry.add<UiImage>("UiImage");
    registry.add<UiRawImage>("UiRawImage");
    registry.add<UiText>("UiText");
    registry.add<UiButton>("UiButton");
    registry.add<PointerTrigger>("PointerTrigger");
}

}  // namespace engine
