/*
 * Keeps the scene tree: world placements derived from local ones, ownership of children and
 * components, and the counters that caches compare with. A transform change marks itself and
 * everything below it stale, and the next world read works the values out again from the parent's.
 * Moving an object takes it out of its owner's list, puts it into another, then refreshes the
 * active state of its components. Children that leave can leave empty places in children_, so code
 * here either closes the gaps first or steps over nulls.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Engine.h"

namespace engine {

// ---- Transform -------------------------------------------------------------------------------

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

// p->world() refreshes a stale parent first, so one read at the bottom climbs to the nearest fresh
// ancestor and works downwards from there.
void Transform::refresh() const {
    // The same sums, in the same order, as working each value out from the parent's on every read.
    const Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
    if (const Transform* p = parent()) {
        const World& up = p->world();
        world_.matrix = up.matrix * local;
        world_.position = up.matrix.transformPoint(localPosition_);
        world_.rotation = (up.rotation * localRotation_).normalized();
        world_.lossyScale = scale(up.lossyScale, localScale_);
    } else {
        world_.matrix = local;
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.lossyScale = localScale_;
    }
    stale_ = false;
    // The kept inverse belongs to the old matrix; it is worked out again only when inverseWorld()
    // is asked for it.
    inverseStale_ = true;
}

// Refreshes the parent if needed but leaves this transform stale, so its own matrix is still to be
// made.
Vec3 Transform::stalePosition() const {
    if (const Transform* p = parent()) return p->world().matrix.transformPoint(localPosition_);
    return localPosition_;
}

Quat Transform::staleRotation() const {
    if (const Transform* p = parent()) return (p->world().rotation * localRotation_).normalized();
    return localRotation_;
}

const Mat4& Transform::inverseWorld() const {
    // Has to come before the test below, because a refresh inside world() is what sets
    // inverseStale_.
    const World& w = world();
    if (inverseStale_) {
        world_.inverse = w.matrix.inverse();
        inverseStale_ = false;
    }
    return world_.inverse;
}

// Walks children_ directly, hence the null test for empty places. The early return relies on
// refresh() bringing the parent up to date before the child.
void Transform::changed() {
    if (stale_) return;
    stale_ = true;
    ++worldVersion_;
    for (const auto& child : owner_.children_)
        if (child) child->transform_.changed();
}

// Stores the point in the parent's space: under an unrotated parent at (10, 0, 0) with scale 2,
// world (14, 0, 0) becomes local (2, 0, 0).
void Transform::setPosition(const Vec3& world) {
    const Transform* p = parent();
    localPosition_ = p ? p->inverseWorld().transformPoint(world) : world;
    changed();
}

void Transform::setRotation(const Quat& world) {
    const Transform* p = parent();
    // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
    // keeps rounding errors from piling up.
    localRotation_ = p ? (p->rotation().inverse() * world).normalized() : world.normalized();
    changed();
}

// ---- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    ++structureVersion_;
    // Children first, then own components, so that no component outlives the object it belongs to.
    children_.clear();
    // The engine is told of each component while it still exists; without a current engine this
    // step is skipped.
    if (Engine* e = Engine::currentOrNull()) {
        for (auto& c : components_) e->forgetComponent(*c);
    }
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (!g->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    ++structureVersion_;
    refreshComponentsActiveState();
}

void GameObject::refreshComponentsActiveState() {
    // A hook may destroy this object. The Ref then turns null, and the loops return before
    // touching members that are gone.
    Ref<GameObject> self = this;
    // Index loops: hooks may add components or children while we walk.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        components_[i]->refreshActiveState();
        if (!self) return;
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        // A hook may also move a child away, leaving an empty place here.
        if (!children_[i]) continue;
        children_[i]->refreshComponentsActiveState();
        if (!self) return;
    }
}

Scene* GameObject::scene() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g->scene_;
}

// "A/B" first looks for A among the children, then for B below it. Among equal names the first in
// child order wins, and an empty path gives this object itself.
GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& ch : cur->children())
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

std::size_t GameObject::siblingIndex() const {
    if (parent_) {
        if (parent_->childGaps_ > 0) parent_->closeChildGaps();  // numbers the places afresh too
        return placeInParent_;
    }
    if (!scene_) return 0;
    // Roots carry no stored place, so their index is searched for.
    const auto& list = scene_->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void GameObject::setAsLastSibling() {
    if (parent_ && parent_->childGaps_ > 0) parent_->closeChildGaps();
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    // Moving B in [A, B, C, D] turns [B, C, D] into [C, D, B]; A keeps its place, so numbering
    // starts at B's old index.
    std::rotate(it, it + 1, list.end());
    if (parent_) parent_->numberChildrenFrom(static_cast<std::size_t>(it - list.begin()));
    ++structureVersion_;
}

void GameObject::setAsFirstSibling() {
    if (parent_ && parent_->childGaps_ > 0) parent_->closeChildGaps();
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    std::rotate(list.begin(), it, it + 1);
    if (parent_) parent_->numberChildrenFrom(0);
    ++structureVersion_;
}

// Needs a list without empty places from `first` on, since each entry is dereferenced.
void GameObject::numberChildrenFrom(std::size_t first) const {
    for (std::size_t i = first; i < children_.size(); ++i) children_[i]->placeInParent_ = i;
}

// [A, -, C, -, E] becomes [A, C, E]: C and E move down and are renumbered from 1, while A is left
// alone. It is const because plain reads through children() set it off.
void GameObject::closeChildGaps() const {
    std::size_t w = 0;
    while (w < children_.size() && children_[w]) ++w;
    const std::size_t first = w;
    for (std::size_t r = w; r < children_.size(); ++r)
        if (children_[r]) children_[w++] = std::move(children_[r]);
    children_.resize(w);
    childGaps_ = 0;
    numberChildrenFrom(first);
}

// Hands ownership to the caller; dropping the result destroys the object and everything below it.
std::unique_ptr<GameObject> GameObject::detachFromOwner() {
    std::unique_ptr<GameObject> self;
    if (GameObject* owner = parent_) {
        assert(placeInParent_ < owner->children_.size() && owner->children_[placeInParent_].get() == this &&
               "object is not in its parent's list");
        self = std::move(owner->children_[placeInParent_]);
        // A last child can be popped outright. Any other leaves an empty place, so the stored
        // indices of later siblings stay right. In a list of eight places the fifth gap triggers
        // the closing below.
        if (placeInParent_ + 1 == owner->children_.size()) {
            owner->children_.pop_back();
        } else {
            ++owner->childGaps_;
        }
        // Half empty: closed now, so the list stays at most twice as long as its children and the work
        // of closing it is paid for by the removals that made the gaps.
        if (owner->childGaps_ * 2 > owner->children_.size()) owner->closeChildGaps();
    } else {
        self = detachFromScene();
    }
    parent_ = nullptr;
    scene_ = nullptr;
    ++structureVersion_;
    restampBodies();
    transform_.changed();
    return self;
}

std::unique_ptr<GameObject> GameObject::detachFromScene() {
    auto& list = scene_->roots_;
    // From both ends at once: a scene is torn down last root first, and the objects a crowded parent
    // loses are mostly its oldest, so the one that goes is found near one end or the other.
    auto it = list.end();
    for (std::size_t front = 0, back = list.size(); front < back;) {
        if (list[front].get() == this) {
            it = list.begin() + static_cast<std::ptrdiff_t>(front);
            break;
        }
        if (list[--back].get() == this) {
            it = list.begin() + static_cast<std::ptrdiff_t>(back);
            break;
        }
        ++front;
    }
    assert(it != list.end() && "object is not in its scene's list");
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    return self;
}

void GameObject::restampBodies() {
    // One new number serves the whole subtree; as the counter is shared by all objects, it differs
    // from every stamp given before.
    const std::uint64_t stamp = ++lastBodyStamp_;
    if (children_.empty()) {
        bodyStamp_ = stamp;
        return;
    }
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->bodyStamp_ = stamp;
        for (const auto& ch : g->children_)
            if (ch) stack.push_back(ch.get());
    }
}

void GameObject::adopt(std::unique_ptr<GameObject> child) {
    child->parent_ = this;
    child->scene_ = nullptr;
    ++structureVersion_;
    child->restampBodies();
    child->transform_.changed();
    // Read before the push, and counting empty places too, so it is the index the child really
    // gets.
    child->placeInParent_ = children_.size();
    children_.push_back(std::move(child));
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    for (GameObject* g = newParent; g; g = g->parent_)
        assert(g != this && "setParent would make an object its own ancestor");
    // World values and scene are taken before detaching, which clears the parent and scene they
    // are worked out from.
    Vec3 worldPos = transform_.position();
    Quat worldRot = transform_.rotation();
    Vec3 worldScale = transform_.lossyScale();
    Scene* oldScene = scene();
    std::unique_ptr<GameObject> self = detachFromOwner();
    if (newParent) {
        newParent->adopt(std::move(self));
    } else {
        // An object taken from a tree that belongs to no scene becomes a root of the active one.
        Scene* target = oldScene ? oldScene : Engine::current().activeScene();
        scene_ = target;
        target->roots_.push_back(std::move(self));
    }
    if (keepWorld) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
        Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3::one();
        // World scale 6 under a parent scale of 2 gives local 3. Where the parent's scale is 0,
        // the world value is stored undivided.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        transform_.setLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    // The new parent chain may be active where the old one was not, or the other way round.
    refreshComponentsActiveState();
}

Component& GameObject::attachComponent(std::unique_ptr<Component> component, bool runHooks) {
    Component& c = *component;
    c.gameObject_ = this;
    // Room for a few at once: most objects get two or three, one after another.
    if (components_.capacity() == 0) components_.reserve(4);
    components_.push_back(std::move(component));
    ++structureVersion_;
    if (c.marksBody_) restampBodies();
    Engine::current().rememberComponent(c);
    if (runHooks) {
        // Cleared before the refresh; with runHooks false the flag is left as it is.
        c.inConstruction_ = false;
        c.refreshActiveState();
    }
    return c;
}

bool GameObject::survivesSceneLoad() const {
    const Scene* s = scene();
    // The null test makes an object outside any scene count as not surviving, even if there is no
    // persistent scene either.
    return s && s == Engine::current().persistentScene();
}

Scene::~Scene() {
    // Roots are released last-first so later objects, which may refer to earlier ones, go first.
    while (!roots_.empty()) roots_.pop_back();
}

}  // namespace engine
