/*
 * While enabled, listens to whichever of the four borders are set and passes each death they raise
 * to the level's loss counter. The counter is looked up through the board reference on every
 * event, so nothing is cached in between.
 */
#include "game/flight/CheckBoxCollider.h"

#include "engine/io/Log.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/GameObject.h"

KESTREL_REGISTER_COMPONENT(CheckBoxCollider)

void CheckBoxCollider::onEnable() {
    for (DeathCollider* border : {topCollider.get(), leftCollider.get(), rightCollider.get(), bottomCollider.get()})
        if (border) border->OnDeath.add(handler());
}

// Mirrors onEnable() border by border, so that enabling again does not leave a second handler that
// would count one death twice.
void CheckBoxCollider::onDisable() {
    for (DeathCollider* border : {topCollider.get(), leftCollider.get(), rightCollider.get(), bottomCollider.get()})
        if (border) border->OnDeath.remove(handler());
}

namespace {
// A scene reference to a component names its object and takes that object's first component, which need
// not be the controller; so look at the object's other components too.
ILevelLossCounter* counterOf(engine::Component* named) {
    if (!named) return nullptr;
    // The named component is tried first, so it wins even if another one on the same object also
    // implements the interface.
    if (auto* counter = dynamic_cast<ILevelLossCounter*>(named)) return counter;
    for (const auto& c : named->gameObject().components())
        if (auto* counter = dynamic_cast<ILevelLossCounter*>(c.get())) return counter;
    return nullptr;
}
}  // namespace

void CheckBoxCollider::onBorderDeath() {
    ILevelLossCounter* counter = counterOf(board.get());
    if (!counter) {
        engine::log::error(
            "CheckBoxCollider: 'board' is not set to the level flow controller; a lost airplane went uncounted");
        return;
    }
    // The loss is added first, so that Levelfail() runs with this airplane already reported.
    counter->addDeath();
    counter->Levelfail();
}

void CheckBoxCollider::readFields(engine::FieldReader& reader) {
    reader.read("topCollider", topCollider);
    reader.read("leftCollider", leftCollider);
    reader.read("rightCollider", rightCollider);
    reader.read("bottomCollider", bottomCollider);
    reader.read("board", board);
}
