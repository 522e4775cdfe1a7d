#pragma once
// Components are the behaviour attached to scene objects. The engine calls their hooks in one fixed
// order, written here once and never changed:
//
//   creation   awake()        when the component exists on an object that is active in the hierarchy
//                             (right after a stored object or scene is built, or when added); once.
//   enable     onEnable()     after awake, and whenever the component becomes active and enabled again.
//   disable    onDisable()    when it stops being active and enabled (deactivation, disable, destroy).
//   start      start()        once, in the start phase of the first frame in which it is active and enabled.
//   per frame  update()       every frame while active and enabled, after the physics step.
//   after frame lateUpdate()  every frame while active and enabled, after routines and tweens.
//   triggers   onTriggerEnter(other) / onTriggerExit(other)  during the physics step.
//   destroy    onDestroy()    when the deferred destroy is carried out at the end of the frame; once.
//
// The frame itself (Engine::tick), the only place this order is written down:
//   time -> input -> finished scene loads -> UI pointer events -> main-thread queue -> start hooks ->
//   physics and triggers -> update -> routines -> tweens -> lateUpdate -> render ->
//   end-of-frame routines -> pending destroys -> audio.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/ComponentTypeMatch.h"

namespace engine {

class GameObject;
class Transform;
class Engine;
class Collider;
class FieldReader;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    [[nodiscard]] GameObject& gameObject() const { return *gameObject_; }
    [[nodiscard]] Transform& transform() const;
    [[nodiscard]] Engine& engine() const;

    [[nodiscard]] bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Active in the hierarchy and enabled: the state in which hooks run.
    [[nodiscard]] bool isActiveAndEnabled() const;
    [[nodiscard]] bool isDestroyRequested() const { return destroyRequested_; }

    // The registered type name ("Board", "BoxCollider", ...), empty for unregistered types.
    [[nodiscard]] std::string_view typeName() const;

    template <class T>
    [[nodiscard]] T* getComponent() const;

    // The id of this component's exact type (ComponentTypeMatch.h).
    [[nodiscard]] std::uint32_t typeId() const {
        if (typeId_ == 0) typeId_ = ComponentTypeMatch::idOf(typeid(*this));
        return typeId_;
    }
    // Whether this component is a T, or of a type derived from T: what a dynamic cast would say.
    template <class T>
    [[nodiscard]] bool isA() const {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<U, Component> || std::is_same_v<U, Object>) {
            return true;
        } else {
            return componentTypeMatch<U>.matches(typeId(), *this);
        }
    }

    // Runs `routine` on the engine's scheduler until it finishes, or until this component is disabled,
    // deactivated or destroyed. It runs synchronously up to its first co_await.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    // Reads this component's fields from a stored object; called before awake().
    virtual void readFields(FieldReader& /*reader*/) {}

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    // These two do nothing here. The engine notes a class that keeps either of them as it is and calls
    // that hook no more for components of the class, so an override never calls them as a base
    // (Component::update()); it has nothing to gain from it anyway.
    virtual void update();
    virtual void lateUpdate();
    // Likewise these two: once a class is noted for keeping one, the physics system no longer calls it.
    virtual void onTriggerEnter(Collider& other);
    virtual void onTriggerExit(Collider& other);
    virtual void onDestroy() {}

    // Lets an engine subclass (colliders) learn that it left the active-and-enabled state.
    virtual void engineOnActiveChanged(bool /*active*/) {}
    // For the engine's rigid body: attaching or destroying one changes the body stamps below its object.
    void markAsBody() { marksBody_ = true; }

private:
    friend class GameObject;
    friend class Engine;
    friend class PhysicsSystem;

    enum EmptyHook : std::uint8_t {
        kEmptyUpdate = 1,
        kEmptyLateUpdate = 2,
        kEmptyTriggerEnter = 4,
        kEmptyTriggerExit = 8
    };
    // Whether this component's class is known to keep the empty base hook.
    [[nodiscard]] bool keepsEmptyHook(EmptyHook hook) const;
    void noteEmptyHook(EmptyHook hook) const;
    // Changes whenever a class is first noted for an empty update or lateUpdate.
    [[nodiscard]] static std::uint64_t emptyHookVersion();

    // Brings the enable state in line with isActiveAndEnabled(), calling awake/onEnable/onDisable as due.
    void refreshActiveState();
    // The one way out of the enabled state: routines stop, onDisable runs, then the engine hears of it.
    // Does nothing when not enabled. False when a hook destroyed the component outright.
    bool runDisable();
    // Marks the component destroyed and runs onDestroy if it ever woke; once.
    void runDestroy();

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledState_ = false;  // onEnable ran and onDisable has not yet
    bool started_ = false;
    bool destroyRequested_ = false;
    bool destroyed_ = false;
    bool inConstruction_ = true;                             // fields still being read: no hooks yet
    bool marksBody_ = false;                                 // a rigid body (markAsBody)
    std::size_t engineSlot_ = static_cast<std::size_t>(-1);  // index in the engine's component list
    std::uint64_t engineSerial_ = 0;    // the engine's count of components when this one joined; 0 not yet
    mutable std::uint32_t typeId_ = 0;  // 0 until first asked
};

// `c` as a T, once c->isA<T>() has said it is one. A plain pointer adjustment where the language allows
// one; a dynamic cast for virtual bases and for interfaces that do not derive from Component.
template <class T>
[[nodiscard]] T* componentCast(Component* c) {
    if constexpr (requires { static_cast<T*>(c); }) {
        return static_cast<T*>(c);
    } else {
        return dynamic_cast<T*>(c);
    }
}

}  // namespace engine
