/*
 * Fills a sprite's picture path, size, colour and drawing order from the reader's named fields.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/scene/FieldReader.h"

namespace engine {

void SpriteRenderer::readFields(FieldReader& reader) {
    reader.read("sprite", sprite);
    reader.read("size", size);
    reader.read("color", color);
    reader.read("sortingOrder", sortingOrder);
}

}  // namespace engine
