/*
 * Draws one stored airplane path at random and has the engine make a copy of it.
 */
#include "game/level/FactoryBlock.h"

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"

KESTREL_REGISTER_COMPONENT(FactoryBlock)

engine::GameObject* FactoryBlock::createEnemy() {
    if (blocks.empty()) {
        engine::log::error("FactoryBlock: 'blocks' lists no airplane, so none can be spawned");
        return nullptr;
    }
    // Both ends of the distribution are inclusive, hence size minus 1. The empty-list check must
    // come first, or that subtraction would wrap to a huge index.
    std::uniform_int_distribution<std::size_t> pick(0, blocks.size() - 1);
    const std::string& path = blocks[pick(random_)];
    if (path.empty()) {
        engine::log::error("FactoryBlock: an entry of 'blocks' is empty");
        return nullptr;
    }
    return engine().instantiate(path);
}

void FactoryBlock::readFields(engine::FieldReader& reader) {
    reader.read("blocks", blocks);
}
