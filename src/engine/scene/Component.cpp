/*
 * Tracks a component's active state and calls its lifecycle hooks as that state changes.
 * refreshActiveState() compares the wanted state with the recorded one and wakes, enables or
 * disables the component; leaving the enabled state goes through runDisable(). The empty base
 * hooks also note the component's exact type in a shared table, which keepsEmptyHook() reads.
 */
#include "engine/scene/Component.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
// By exact type id: the EmptyHook bits of the hooks that class keeps as the base's.
std::vector<std::uint8_t>& emptyHooks() {
    static std::vector<std::uint8_t> table;
    return table;
}
std::uint64_t emptyHooksNoted = 0;
}  // namespace

void Component::update() {
    noteEmptyHook(kEmptyUpdate);
}

void Component::lateUpdate() {
    noteEmptyHook(kEmptyLateUpdate);
}

void Component::onTriggerEnter(Collider& /*other*/) {
    noteEmptyHook(kEmptyTriggerEnter);
}

void Component::onTriggerExit(Collider& /*other*/) {
    noteEmptyHook(kEmptyTriggerExit);
}

bool Component::keepsEmptyHook(EmptyHook hook) const {
    const std::vector<std::uint8_t>& table = emptyHooks();
    const std::uint32_t type = typeId();
    return type < table.size() && (table[type] & hook) != 0;
}

void Component::noteEmptyHook(EmptyHook hook) const {
    std::vector<std::uint8_t>& table = emptyHooks();
    const std::uint32_t type = typeId();
    // Ids start at 1, so slot 0 stays unused; id 5 on an empty table grows it to 6 entries.
    if (type >= table.size()) table.resize(type + 1, 0);
    if ((table[type] & hook) != 0) return;
    table[type] |= hook;
    // Only the engine's lists of updaters are kept by this count.
    if ((hook & (kEmptyUpdate | kEmptyLateUpdate)) != 0) ++emptyHooksNoted;
}

std::uint64_t Component::emptyHookVersion() {
    return emptyHooksNoted;
}

Transform& Component::transform() const {
    return gameObject_->transform();
}

Engine& Component::engine() const {
    return Engine::current();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    ++GameObject::structureVersion_;
    refreshActiveState();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && !inConstruction_ && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Component::startRoutine(Routine routine) {
    return engine().routines().start(objectId(), std::move(routine));
}

void Component::stopRoutine(RoutineHandle handle) {
    engine().routines().stop(handle);
}

// Does nothing when no engine is current, unlike stopRoutine(), which goes through engine().
void Component::stopAllRoutines() {
    if (Engine* e = Engine::currentOrNull()) e->routines().stopAll(objectId());
}

std::string_view Component::typeName() const {
    return Engine::current().components().nameOf(*this);
}

void Component::refreshActiveState() {
    if (inConstruction_ || destroyed_ || !gameObject_) return;
    // A hook may destroy this component; `self` then reads as null and no member may be touched.
    Ref<Component> self = this;
    if (!awoken_ && gameObject_->activeInHierarchy()) {
        // Set before the call, so a refresh triggered inside awake() cannot wake it twice.
        awoken_ = true;
        awake();
        if (!self) return;
    }
    // Worked out after awake(), which may itself have disabled the component or deactivated its
    // object.
    bool want = isActiveAndEnabled() && awoken_;
    if (want && !enabledState_) {
        enabledState_ = true;
        onEnable();
        if (!self) return;
        engineOnActiveChanged(true);
    } else if (!want && enabledState_) {
        runDisable();
    }
}

bool Component::runDisable() {
    if (!enabledState_) return true;
    // Cleared before the hooks, so a nested call returns at once and onDisable() runs once per
    // enable.
    enabledState_ = false;
    Ref<Component> self = this;
    stopAllRoutines();
    onDisable();
    if (!self) return false;
    engineOnActiveChanged(false);
    return static_cast<bool>(self);
}

void Component::runDestroy() {
    if (destroyed_) return;
    // From here refreshActiveState() returns early, so onDisable() can no longer be reached
    // through it.
    destroyed_ = true;
    ++GameObject::structureVersion_;
    if (marksBody_ && gameObject_) gameObject_->restampBodies();
    // A component that never woke gets no onDestroy().
    if (awoken_) onDestroy();
}

}  // namespace engine
