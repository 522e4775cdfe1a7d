#pragma once
// Scene objects: a name, a tag, an active flag, a transform, components and children.
// A parent owns its children; a scene owns its root objects. Destruction is deferred to the end of the
// frame (Engine::destroy), so pointers taken during a frame stay valid until then; across frames hold
// a Ref<GameObject>.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class GameObject;
class Scene;

// Local placement relative to the parent, and the world values derived from it. The world values are
// worked out on the first read after a change of this transform, of any parent's, or of the parent
// itself, and kept until the next such change.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    [[nodiscard]] const Vec3& localPosition() const { return localPosition_; }
    [[nodiscard]] const Quat& localRotation() const { return localRotation_; }
    [[nodiscard]] const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        changed();
    }
    void setLocalRotation(const Quat& q) {
        localRotation_ = q.normalized();
        changed();
    }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        changed();
    }
    [[nodiscard]] Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(const Vec3& deg) { setLocalRotation(Quat::euler(deg)); }

    // Read while out of date, the world position and rotation are worked out alone (the same sums as a
    // whole refresh), so that a burst placed and read once, or a rotation read just before it is set, costs
    // no world matrix.
    [[nodiscard]] Vec3 position() const { return stale_ ? stalePosition() : world_.position; }
    void setPosition(const Vec3& world);
    [[nodiscard]] Quat rotation() const { return stale_ ? staleRotation() : world_.rotation; }
    void setRotation(const Quat& world);
    [[nodiscard]] Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(const Vec3& deg) { setRotation(Quat::euler(deg)); }
    // Product of the scales up the hierarchy (exact when no parent is rotated relative to a scaled child).
    [[nodiscard]] Vec3 lossyScale() const { return world().lossyScale; }

    [[nodiscard]] Vec3 forward() const { return rotation() * Vec3::forward(); }
    [[nodiscard]] Vec3 right() const { return rotation() * Vec3::right(); }
    [[nodiscard]] Vec3 up() const { return rotation() * Vec3::up(); }

    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }

    [[nodiscard]] Mat4 localToWorld() const { return world().matrix; }
    [[nodiscard]] Mat4 worldToLocal() const { return inverseWorld(); }
    [[nodiscard]] Vec3 transformPoint(const Vec3& local) const { return localToWorld().transformPoint(local); }
    [[nodiscard]] Vec3 inverseTransformPoint(const Vec3& world) const { return worldToLocal().transformPoint(world); }

    [[nodiscard]] GameObject& gameObject() const { return owner_; }
    [[nodiscard]] Transform* parent() const;

    // Changes whenever the world values may have changed; for caches of things derived from them.
    [[nodiscard]] std::uint64_t worldVersion() const { return worldVersion_; }

private:
    friend class GameObject;

    struct World {
        Mat4 matrix;
        Vec3 position;
        Quat rotation;
        Vec3 lossyScale{1, 1, 1};
        Mat4 inverse;
    };
    [[nodiscard]] const World& world() const {
        if (stale_) refresh();
        return world_;
    }
    void refresh() const;
    [[nodiscard]] Vec3 stalePosition() const;
    [[nodiscard]] Quat staleRotation() const;
    [[nodiscard]] const Mat4& inverseWorld() const;
    // The world values of this transform and everything below it are out of date. A stale transform
    // never has a fresh one below it, so the walk stops at the first one already stale.
    void changed();

    GameObject& owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    mutable World world_;
    mutable bool stale_ = true;
    mutable bool inverseStale_ = true;
    std::uint64_t worldVersion_ = 1;
};

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    [[nodiscard]] const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    [[nodiscard]] const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    [[nodiscard]] bool compareTag(std::string_view tag) const { return tag_ == tag; }
    [[nodiscard]] int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    [[nodiscard]] Transform& transform() { return transform_; }
    [[nodiscard]] const Transform& transform() const { return transform_; }

    // The own flag, and whether this object and all its parents are active.
    [[nodiscard]] bool activeSelf() const { return activeSelf_; }
    [[nodiscard]] bool activeInHierarchy() const;
    // Activating or deactivating runs the enable/disable hooks of every affected component.
    void setActive(bool active);

    [[nodiscard]] GameObject* parent() const { return parent_; }
    [[nodiscard]] Scene* scene() const;
    [[nodiscard]] std::size_t childCount() const { return children().size(); }
    [[nodiscard]] GameObject* child(std::size_t i) const { return children()[i].get(); }
    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& children() const {
        if (childGaps_ > 0) closeChildGaps();
        return children_;
    }
    // Direct child by name, or a path "A/B/C" below this object; inactive objects are found too.
    [[nodiscard]] GameObject* findChild(std::string_view path) const;
    [[nodiscard]] std::size_t siblingIndex() const;
    void setAsLastSibling();
    void setAsFirstSibling();

    // Moves this object under `newParent` (nullptr: a root of its scene). By default the local
    // placement is kept; with keepWorld the world placement is kept instead.
    void setParent(GameObject* newParent, bool keepWorld = false);

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "addComponent<T> needs T to derive from Component");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attachComponent(std::move(c));
        return ref;
    }
    // Attaches an already made component (used by the stored-object reader). With runHooks false the
    // caller brings the component up later with Engine::activateNew.
    Component& attachComponent(std::unique_ptr<Component> component, bool runHooks = true);

    template <class T>
    [[nodiscard]] T* getComponent() const {
        for (const auto& c : components_)
            if (!c->destroyed_ && c->template isA<T>()) return componentCast<T>(c.get());
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyed_ && c->template isA<T>()) out.push_back(componentCast<T>(c.get()));
        return out;
    }
    // First component of type T on this object or its descendants (depth first, in child order).
    template <class T>
    [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (const auto& ch : children())
            if (T* t = ch->template getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* t : getComponents<T>()) out.push_back(t);
        for (const auto& ch : children()) ch->template getComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    [[nodiscard]] T* getComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (T* t = g->getComponent<T>()) return t;
        return nullptr;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    [[nodiscard]] bool isDestroyRequested() const { return destroyRequested_; }

    // For building objects from files: places a detached child and sets the active flag without hooks.
    void adopt(std::unique_ptr<GameObject> child);
    void initActiveFlag(bool active) {
        activeSelf_ = active;
        ++structureVersion_;
    }

    // Kept when another scene is loaded.
    [[nodiscard]] bool survivesSceneLoad() const;

    // Changes whenever the structure of any scene changes: an object gets a new parent or loses one,
    // moves among its siblings, is switched on or off or goes away, or a component is attached, enabled,
    // disabled or destroyed. What caches of the tree ("which components lie above this object", "what
    // the canvases hold") compare with.
    [[nodiscard]] static std::uint64_t structureVersion() { return structureVersion_; }
    // Changes whenever this object or one above it gets a new parent or loses one, or a rigid body is
    // attached to or destroyed on one of them: what "is there a rigid body here or above" depends on.
    [[nodiscard]] std::uint64_t bodyStamp() const { return bodyStamp_; }

private:
    friend class Engine;
    friend class Scene;
    friend class Component;
    friend class Transform;

    void refreshComponentsActiveState();
    std::unique_ptr<GameObject> detachFromOwner();
    std::unique_ptr<GameObject> detachFromScene();
    // Drops the empty places that children who left have kept in children_, keeping the order.
    void closeChildGaps() const;
    void numberChildrenFrom(std::size_t first) const;
    // Gives this object and everything below it a new body stamp.
    void restampBodies();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyRequested_ = false;
    Transform transform_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on roots; children ask their root
    std::vector<std::unique_ptr<Component>> components_;
    // A child that leaves empties its place rather than shifting the ones after it down, so that a parent
    // of thousands loses one in constant time; the places are closed up before anyone outside reads the
    // list, or once they are half of it. Code in here that walks children_ steps over the empty ones.
    mutable std::vector<std::unique_ptr<GameObject>> children_;
    mutable std::size_t childGaps_ = 0;
    std::size_t placeInParent_ = 0;  // this object's index in its parent's children_
    std::uint64_t bodyStamp_ = 1;

    static inline std::uint64_t structureVersion_ = 1;
    static inline std::uint64_t lastBodyStamp_ = 1;
};

template <class T>
T* Component::getComponent() const {
    return gameObject_->getComponent<T>();
}

// A scene: a named list of root objects.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    [[nodiscard]] std::size_t rootCount() const { return roots_.size(); }

private:
    friend class GameObject;
    friend class Engine;

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
