/*
 * Owns the scenes, the component lists and the services, and drives them once per frame from
 * tick(). Components enter the lists through rememberComponent() and leave through
 * forgetComponent(); a removed one leaves a gap that compactComponents() closes later, so indices
 * stay valid while hooks run. destroy() only queues, and the queue is worked off near the end of
 * the frame, while destroyImmediate() and scene replacement tear objects down on the spot. New
 * trees are placed in a scene first and activated afterwards. The whole relies on a single live
 * Engine, reached through current_.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <nlohmann/json.hpp>

#include "engine/audio/SoundFile.h"
#include "engine/audio/TimingAudioBackend.h"
#include "engine/core/EngineComponents.h"
#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "engine/io/Resources.h"
#include "engine/render/ParticleClock.h"
#include "engine/render/Renderer.h"
#include "engine/scene/StoredObject.h"

namespace engine {

Engine* Engine::current_ = nullptr;

namespace {
// An empty path means that the process environment decides; any other path is taken as given.
DataDirectory chooseDataDirectory(const std::filesystem::path& given) {
    return given.empty() ? DataDirectory::fromEnvironment(DataEnvironment::fromProcess()) : DataDirectory(given);
}
}  // namespace

// The member initialisers run before current_ is set, so a service's constructor cannot reach the
// engine through current(). Component types are registered last, before any stored object can be
// built.
Engine::Engine(const EngineOptions& options)
    : active_(std::make_unique<Scene>("Untitled")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad")),
      resources_(std::make_unique<Resources>(options.resourceRoot)),
      dataDirectory_(chooseDataDirectory(options.dataDirectory)),
      audio_(std::make_unique<TimingAudioBackend>()),
      tweens_(std::make_unique<TweenService>()),
      particleClock_(std::make_unique<ParticleClock>(*this)),
      routines_(std::make_unique<RoutineScheduler>()),
      physics_(std::make_unique<PhysicsSystem>()),
      ui_(std::make_unique<UiEventSystem>()) {
    assert(current_ == nullptr && "only one Engine may exist at a time; destroy the previous one first");
    current_ = this;
    registerEngineComponents(registry_);
}

// The order matters: destroy hooks may still call current() and any service, so current_ is
// cleared last. Objects of the active scene go before the persistent ones. Preferences are saved
// after the hooks, which may have changed them, and only if something opened them.
Engine::~Engine() {
    // Objects go while the engine's services still exist, so their destroy hooks can use them.
    if (active_) {
        while (!active_->roots_.empty()) destroyImmediate(active_->roots_.back().get());
    }
    if (persistent_) {
        while (!persistent_->roots_.empty()) destroyImmediate(persistent_->roots_.back().get());
    }
    active_.reset();
    persistent_.reset();
    routines_->stopEverything();
    tweens_->killAll();
    if (preferences_) preferences_->save();
    current_ = nullptr;
}

Engine& Engine::current() {
    assert(current_ && "no Engine exists: create one before making scene objects");
    return *current_;
}

Engine* Engine::currentOrNull() {
    return current_;
}

GameObject& Engine::createObject(std::string name, GameObject* parent) {
    auto g = std::make_unique<GameObject>(std::move(name));
    // Taken before the move below, which leaves g empty; the object itself stays at the same
    // address under its new owner.
    GameObject& ref = *g;
    if (parent) {
        parent->adopt(std::move(g));
    } else {
        g->scene_ = active_.get();
        active_->roots_.push_back(std::move(g));
    }
    return ref;
}

// Moves ownership of a root from its scene to the persistent one, which replaceActiveScene()
// leaves alone. Calling it again for the same object changes nothing.
void Engine::dontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    if (root->parent()) {
        log::warning("dontDestroyOnLoad works on root objects only; '" + object.name() + "' has a parent");
        return;
    }
    if (root->scene_ == persistent_.get()) return;
    std::unique_ptr<GameObject> self = root->detachFromOwner();
    self->scene_ = persistent_.get();
    persistent_->roots_.push_back(std::move(self));
}

// The flag keeps an object from being queued twice. The queue holds Refs rather than plain
// pointers, so an object that is destroyed by other means before the end of the frame is skipped
// there.
void Engine::destroy(GameObject* object) {
    if (!object || object->destroyRequested_) return;
    object->destroyRequested_ = true;
    pendingObjectDestroys_.push_back(object);
}

void Engine::destroy(Component* component) {
    if (!component || component->destroyRequested_) return;
    component->destroyRequested_ = true;
    ++GameObject::structureVersion_;
    pendingComponentDestroys_.push_back(component);
}

// Runs the hooks but frees nothing; destroyImmediate() drops the object afterwards. All disable
// hooks come before the first destroy hook, so a destroy hook finds the whole tree already
// disabled. Components are walked by index with the size read anew each time, because a hook may
// add to the list.
void Engine::tearDown(GameObject& object) {
    object.destroyRequested_ = true;
    // Disable hooks first for the whole tree (parents before children), then destroy hooks.
    // Most objects that go in a busy frame (bursts, markers) have no children: no walk for those.
    if (object.children_.empty()) {
        for (std::size_t i = 0; i < object.components_.size(); ++i) {
            Component& c = *object.components_[i];
            c.destroyRequested_ = true;
            c.runDisable();
        }
        for (std::size_t i = 0; i < object.components_.size(); ++i) object.components_[i]->runDestroy();
        return;
    }
    // The order is fixed before any hook runs. Children are pushed in reverse so that the first is
    // popped first: a root with children A and B, where A has a child C, gives root, A, C, B.
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }
    for (GameObject* g : order) {
        g->destroyRequested_ = true;
        for (std::size_t i = 0; i < g->components_.size(); ++i) {
            Component& c = *g->components_[i];
            c.destroyRequested_ = true;
            c.runDisable();
        }
    }
    for (GameObject* g : order) {
        for (std::size_t i = 0; i < g->components_.size(); ++i) g->components_[i]->runDestroy();
    }
}

void Engine::destroyImmediate(GameObject* object) {
    if (!object) return;
    // A hook run by tearDown() may itself destroy the object. The Ref is empty then, and the plain
    // pointer must not be touched again.
    Ref<GameObject> ref = object;
    tearDown(*object);
    if (!ref) return;
    std::unique_ptr<GameObject> owned = object->detachFromOwner();
    owned.reset();
}

// Works in rounds, at most 16, so hooks that keep asking for destroys cannot hang the frame; what
// is left after the last round stays queued for the next call. Within a round components go before
// objects.
void Engine::runPendingDestroys() {
    // Destroy hooks may ask for more destroys; those are carried out in the same pass.
    for (int round = 0; round < 16 && (!pendingObjectDestroys_.empty() || !pendingComponentDestroys_.empty());
         ++round) {
        std::vector<Ref<Component>> comps;
        // Swapped out, because the hooks below may push to the member list while this one is being
        // walked.
        comps.swap(pendingComponentDestroys_);
        for (const Ref<Component>& r : comps) {
            Component* c = r.get();
            if (!c || c->destroyed_) continue;
            if (!c->runDisable()) continue;
            c->runDestroy();
            // The destroy hook may have taken the component away, for instance with its whole
            // object; c dangles in that case.
            if (!r) continue;
            GameObject& g = c->gameObject();
            // Must come before the erase: the engine's lists hold plain pointers, and erasing the
            // owning pointer frees the component.
            forgetComponent(*c);
            auto& list = g.components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                       list.end());
        }
        std::vector<Ref<GameObject>> objs;
        objs.swap(pendingObjectDestroys_);
        for (const Ref<GameObject>& r : objs)
            if (GameObject* g = r.get()) destroyImmediate(g);
        // The lists keep their room for the next frame's destroys (a busy frame has hundreds).
        if (pendingComponentDestroys_.empty()) {
            // Done only when no hook queued anything meanwhile, since the swap would otherwise
            // lose those requests. clear() keeps the capacity, which is the point of swapping
            // back.
            comps.clear();
            pendingComponentDestroys_.swap(comps);
        }
        if (pendingObjectDestroys_.empty()) {
            objs.clear();
            pendingObjectDestroys_.swap(objs);
        }
    }
    compactComponents();
}

// Serials start at 1 and only grow, so each list is in creation order and 0 can mean "not in the
// lists". A component goes into the update lists unless its class is already known to keep the
// empty hook; compactComponents() weeds out those that are found out later.
void Engine::rememberComponent(Component& c) {
    c.engineSlot_ = all_.size();
    c.engineSerial_ = ++componentSerial_;
    all_.push_back(&c);
    startPending_.push(c.engineSerial_, &c);
    if (!c.keepsEmptyHook(Component::kEmptyUpdate)) updaters_.push(c.engineSerial_, &c);
    if (!c.keepsEmptyHook(Component::kEmptyLateUpdate)) lateUpdaters_.push(c.engineSerial_, &c);
    for (TypeList* list : typeListsOf(c)) list->components.push(c.engineSerial_, &c);
}

// Caches by exact type which of the asked-type lists apply. typeListsVersion_ starts at 1 and a
// fresh cache entry at 0, so the first call for a type always works the lists out. When a new list
// raises the version from 1 to 2, an entry stamped 1 is rebuilt on its next use.
const std::vector<Engine::TypeList*>& Engine::typeListsOf(const Component& c) {
    const std::uint32_t type = c.typeId();
    if (type >= listsOfType_.size()) listsOfType_.resize(type + 1);
    ListsOfType& known = listsOfType_[type];
    if (known.version != typeListsVersion_) {
        known.lists.clear();
        for (const auto& list : typeLists_)
            if (list && list->match->matches(type, c)) known.lists.push_back(list.get());
        known.version = typeListsVersion_;
    }
    return known.lists;
}

// Takes the component out of every list that points to it. Its place in all_ is set to null
// instead of erased, because the other components' engineSlot_ values are indices into it. A
// second call does nothing: the slot is out of range and the serial is 0.
void Engine::forgetComponent(Component& c) {
    if (c.engineSlot_ < all_.size() && all_[c.engineSlot_] == &c) {
        all_[c.engineSlot_] = nullptr;
        ++removedCount_;
    }
    c.engineSlot_ = static_cast<std::size_t>(-1);
    if (c.engineSerial_ == 0) return;
    startPending_.remove(c.engineSerial_, &c);
    updaters_.remove(c.engineSerial_, &c);
    lateUpdaters_.remove(c.engineSerial_, &c);
    for (TypeList* list : typeListsOf(c)) {
        ComponentList& components = list->components;
        // Compacted once half is gone: a teardown of many stays linear. Nothing walks these lists while
        // components come and go.
        if (components.remove(c.engineSerial_, &c) && components.removedCount() * 2 > components.size())
            components.compact();
    }
    // Cleared last, since each removal above finds its entry by the serial.
    c.engineSerial_ = 0;
}

// Makes the list on first ask and returns the same one afterwards. The lists are mutable because a
// const find may have to make one. all_ is in creation order, so filling from it gives rising
// serials, and later components are added at the end by rememberComponent().
const ComponentList& Engine::componentsOfType(ComponentTypeMatch& match) const {
    const std::uint32_t index = match.queryIndex();
    if (index >= typeLists_.size()) typeLists_.resize(index + 1);
    std::unique_ptr<TypeList>& list = typeLists_[index];
    if (!list) {
        list = std::make_unique<TypeList>();
        ++typeListsVersion_;
        list->match = &match;
        for (Component* c : all_)
            if (c && match.matches(c->typeId(), *c)) list->components.push(c->engineSerial_, c);
    }
    return list->components;
}

// Closes gaps when it is worth the walk. The three hook lists are left alone while a pass is under
// way, as entries moving down would make its index skip components. all_ is not walked by those
// passes and may be compacted at any time they run.
void Engine::compactComponents() {
    if (runningHooks_ == 0) {
        // Dropped from the hook lists too: the started, and those whose class turned out to keep the
        // empty hook.
        if (startedSinceCompact_ || startPending_.removedCount() > 0) {
            startPending_.compact([](const Component& c) { return c.started_; });
            startedSinceCompact_ = false;
        }
        // The lists are walked whole for this, so the gaps of removed components wait until they are a
        // fair part of a list: the frame hooks step over them anyway.
        auto gappy = [](const ComponentList& list) { return list.removedCount() * 4 > list.size(); };
        const std::uint64_t emptyHooks = Component::emptyHookVersion();
        if (emptyHooks != emptyHookVersion_ || gappy(updaters_) || gappy(lateUpdaters_)) {
            updaters_.compact([](const Component& c) { return c.keepsEmptyHook(Component::kEmptyUpdate); });
            lateUpdaters_.compact([](const Component& c) { return c.keepsEmptyHook(Component::kEmptyLateUpdate); });
            emptyHookVersion_ = emptyHooks;
        }
    }
    // Waits until more than a quarter of the places are empty: of 100 places, 25 gaps are kept and
    // the 26th triggers the walk.
    if (removedCount_ == 0 || removedCount_ * 4 <= all_.size()) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < all_.size(); ++r) {
        if (!all_[r]) continue;
        // Survivors move down in order, and each must learn its new index, or forgetComponent()
        // would no longer find it.
        all_[r]->engineSlot_ = w;
        all_[w++] = all_[r];
    }
    all_.resize(w);
    removedCount_ = 0;
}

// Clears the construction mark in the whole tree before the refresh sets off the first hook, so a
// hook that reaches for another component of the tree finds none still marked as under
// construction.
void Engine::activateNew(GameObject& root) {
    ++GameObject::structureVersion_;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (auto& c : g->components_) c->inConstruction_ = false;
        for (auto& ch : g->children_)
            if (ch) stack.push_back(ch.get());
    }
    root.refreshComponentsActiveState();
}

namespace {
// Depth first in child order over the active objects; stops when fn returns false.
template <class Fn>
void forEachActive(const Scene& scene, Fn&& fn) {
    std::vector<GameObject*> stack;
    for (auto it = scene.roots().rbegin(); it != scene.roots().rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        // An inactive object hides its whole subtree: its children are never pushed.
        if (!g->activeSelf()) continue;
        if (!fn(*g)) return;
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) stack.push_back(it->get());
    }
}

// With a slash, the part before the first one must name an active root, and the rest goes to
// findChild(): "Root/Child/Leaf" looks for "Child/Leaf" below "Root". Several roots may share the
// name, so the search goes on until one of them has an active match. Without a slash, the first
// active object of that name in depth-first order wins.
GameObject* findIn(const Scene& scene, std::string_view nameOrPath) {
    std::size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view top = nameOrPath.substr(0, slash);
        for (const auto& r : scene.roots())
            if (r->name() == top && r->activeInHierarchy()) {
                GameObject* g = r->findChild(nameOrPath.substr(slash + 1));
                if (g && g->activeInHierarchy()) return g;
            }
        return nullptr;
    }
    GameObject* found = nullptr;
    forEachActive(scene, [&](GameObject& g) {
        if (g.name() != nameOrPath) return true;
        found = &g;
        return false;
    });
    return found;
}
}  // namespace

std::optional<RaycastHit> Engine::raycast(const Ray& ray, float maxDistance) const {
    return physics_->raycast(ray, maxDistance);
}

// The active scene has precedence over the persistent one when both hold a match.
GameObject* Engine::find(std::string_view nameOrPath) const {
    if (GameObject* g = findIn(*active_, nameOrPath)) return g;
    return findIn(*persistent_, nameOrPath);
}

// Objects already marked for destruction are passed over, though they exist until the end of the
// frame. The persistent scene is searched only when the active one has no match.
GameObject* Engine::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    auto visit = [&](GameObject& g) {
        if (g.compareTag(tag) && !g.isDestroyRequested()) {
            found = &g;
            return false;
        }
        return true;
    };
    forEachActive(*active_, visit);
    if (!found) forEachActive(*persistent_, visit);
    return found;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto visit = [&](GameObject& g) {
        if (g.compareTag(tag) && !g.isDestroyRequested()) out.push_back(&g);
        return true;
    };
    forEachActive(*active_, visit);
    forEachActive(*persistent_, visit);
    return out;
}

void Engine::runStartHooks() {
    // Components made by a start hook get their own start in the same pass (index loop on a growing list).
    ++runningHooks_;
    for (std::size_t i = 0; i < startPending_.size(); ++i) {
        Component* c = startPending_[i];
        // A disabled component stays in the list and is looked at again every frame, so it gets
        // its start in the first frame that finds it enabled.
        if (!c || c->started_ || !c->enabledState_ || c->destroyRequested_) continue;
        // Set before the call, so that start() runs once even if the hook leads back here. The
        // entry itself stays until compactComponents() drops it.
        c->started_ = true;
        startedSinceCompact_ = true;
        c->start();
    }
    --runningHooks_;
}

// Refuses a component that the update pass would skip anyway, so true means that an entry was
// really taken out of the pass and needs unparkUpdater() to come back.
bool Engine::parkUpdater(Component& c) {
    if (!c.started_ || !c.enabledState_ || c.destroyed_ || c.engineSerial_ == 0) return false;
    return updaters_.park(c.engineSerial_, &c);
}

void Engine::unparkUpdater(Component& c) {
    if (c.engineSerial_ != 0) updaters_.unpark(c.engineSerial_, &c);
}

// Shared by update and lateUpdate. Removed components show up as null entries, and disabled or not
// yet started ones stay in the list and are skipped. For the update pass it also notes the serial
// it has reached, from which updatePassAheadOf() tells whether a component's turn is still to
// come.
void Engine::runFrameHook(void (Component::*hook)(), ComponentList& list) {
    ++runningHooks_;
    const bool updatePass = &list == &updaters_;
    if (updatePass) inUpdatePass_ = true;
    const std::size_t n = list.size();  // components made during this pass wait for the next frame
    // A crowd's components lie all over the heap; asking for one a few places ahead hides most of the wait.
    constexpr std::size_t kAhead = 8;
    const std::vector<ComponentList::Entry>& entries = list.entries();  // a hook may add to it: read by index
    for (std::size_t i = 0; i < n; ++i) {
        // Parked ones come in runs (the bursts of a frame): passed over without a look at their components.
        while (i < n && ComponentList::isParked(entries[i])) ++i;
        if (i == n) break;
        // Its first two lines: the flags read here and, for most, what the hook reads first.
        if (i + kAhead < n)
            if (const ComponentList::Entry& ahead = entries[i + kAhead]; !ComponentList::isParked(ahead))
                if (const char* at = reinterpret_cast<const char*>(ahead.component)) {
                    __builtin_prefetch(at);
                    __builtin_prefetch(at + 64);
                }
        // The reference must not be used after the hook call, which may add to the list and move
        // its entries; the next turn reads by index again.
        const ComponentList::Entry& e = entries[i];
        Component* c = e.component;
        if (!c) continue;
        if (updatePass) updateReached_ = e.serial;
        if (c->started_ && c->enabledState_ && !c->destroyed_) (c->*hook)();
    }
    if (updatePass) inUpdatePass_ = false;
    --runningHooks_;
}

// The order is a contract for components. Scene loads come before the start hooks, so a new scene
// gets its starts and first update in the same frame. Routines and tweens run between update and
// lateUpdate, so late updates and the renderer see their results. Destroys come after rendering,
// so no object queued during the frame is freed while it is drawn.
void Engine::tick(double realDeltaSeconds) {
    timer_.advance(realDeltaSeconds);
    ++frameCount_;
    const Time& t = timer_.time();
    input_.beginFrame();
    completeSceneLoads();
    ui_->process(*this, input_);
    mainThread_.drain();
    runStartHooks();
    physics_->step(t.deltaTime);
    particleClock_->advance(t.deltaTime);
    runFrameHook(&Component::update, updaters_);
    routines_->update(t.deltaTime, t.unscaledDeltaTime);
    tweens_->update(t.deltaTime, t.unscaledDeltaTime);
    runFrameHook(&Component::lateUpdate, lateUpdaters_);
    if (renderer_) renderer_->render(*this);
    routines_->runEndOfFrame();
    runPendingDestroys();
    // Unscaled time, so sounds run on at normal speed while a time scale of 0 pauses the game.
    audio_->update(time().unscaledDeltaTime);
}

}  // namespace engine

// ---- scenes and stored objects ---------------------------------------------------------------

namespace engine {

// Places every top object before activating any, so the first one's hooks can already find its
// siblings. Activation needs the plain pointers collected in `placed`, since ownership has moved
// to the parent or the scene by then.
void Engine::placeTops(BuiltObjects& built, GameObject* parent, Scene* scene, std::vector<GameObject*>& placed) {
    for (auto& top : built.tops) {
        GameObject* g = top.get();
        if (parent) {
            parent->adopt(std::move(top));
        } else {
            g->scene_ = scene;
            scene->roots_.push_back(std::move(top));
        }
        placed.push_back(g);
    }
    built.tops.clear();
    for (GameObject* g : placed) activateNew(*g);
}

// The file may hold one object or a list of them. All of a list's objects are placed, but only the
// first is returned.
GameObject* Engine::instantiateJson(const nlohmann::json& file, const std::string& fileName, GameObject* parent) {
    const TopObjects tops = findTopObjects(file, fileName);
    if (!tops.found()) return nullptr;
    BuiltObjects built = tops.list ? buildObjects(*tops.list, fileName, registry_)
                                   : buildObjects(std::vector<const nlohmann::json*>{tops.single}, fileName, registry_);
    if (built.tops.empty()) {
        log::error(fileName + ": no object could be made");
        return nullptr;
    }
    std::vector<GameObject*> placed;
    placeTops(built, parent, active_.get(), placed);
    return placed.front();
}

GameObject* Engine::instantiate(const std::string& storedObjectPath, GameObject* parent) {
    std::shared_ptr<const nlohmann::json> file = resources_->loadJson(storedObjectPath);
    if (!file) {
        log::error("instantiate: no stored object '" + storedObjectPath + "'");
        return nullptr;
    }
    return instantiateJson(*file, storedObjectPath, parent);
}

GameObject* Engine::instantiate(const std::string& storedObjectPath, const Vec3& position, const Quat& rotation,
                                GameObject* parent) {
    GameObject* g = instantiate(storedObjectPath, parent);
    if (g) {
        // Set after the object was activated, so hooks that ran during activation saw the stored
        // position and rotation.
        g->transform().setPosition(position);
        g->transform().setRotation(rotation);
    }
    return g;
}

// Persistent objects are untouched. On failure it returns false before anything was changed, and
// the current scene goes on.
bool Engine::replaceActiveScene(const std::string& name) {
    const std::string path = "scenes/" + name;
    std::shared_ptr<const nlohmann::json> file = resources_->loadJson(path);
    if (!file) {
        log::error("scene '" + name + "' could not be loaded from resources/" + path);
        return false;
    }
    const TopObjects tops = findTopObjects(*file, path);
    if (!tops.found()) return false;
    // Build first: a broken file leaves the current scene in place.
    BuiltObjects built = tops.list ? buildObjects(*tops.list, path, registry_)
                                   : buildObjects(std::vector<const nlohmann::json*>{tops.single}, path, registry_);
    // The new, empty scene takes the active place before the old objects are destroyed, so roots
    // that their hooks create land in the new scene. The old one is emptied from the back, root by
    // root.
    std::unique_ptr<Scene> old = std::move(active_);
    active_ = std::make_unique<Scene>(name);
    while (!old->roots_.empty()) destroyImmediate(old->roots_.back().get());
    old.reset();
    // The old scene may have left many gaps; they are closed before the new components run.
    compactComponents();
    std::vector<GameObject*> placed;
    placeTops(built, nullptr, active_.get(), placed);
    log::info("scene '" + name + "' loaded");
    return true;
}

bool Engine::loadSceneNow(const std::string& name) {
    return replaceActiveScene(name);
}

// Only queues the name; the shared state is filled in by completeSceneLoads() at the next tick, so
// it stays valid even if the caller drops or keeps it longer than the engine does.
std::shared_ptr<const SceneLoadState> Engine::loadSceneAsync(const std::string& name) {
    auto state = std::make_shared<SceneLoadState>();
    state->name = name;
    pendingLoads_.push_back(state);
    return state;
}

void Engine::completeSceneLoads() {
    if (pendingLoads_.empty()) return;
    std::vector<std::shared_ptr<SceneLoadState>> loads;
    // Swapped out so that a load asked for by a hook of the arriving scene waits for the next
    // tick. Several queued loads run in order, each replacing the one before.
    loads.swap(pendingLoads_);
    for (auto& s : loads) {
        bool ok = replaceActiveScene(s->name);
        // A failed load also ends with done set and progress 1, so callers have to check `failed`
        // as well.
        s->failed = !ok;
        s->done = true;
        s->progress = 1.0f;
    }
}

}  // namespace engine

namespace engine {

// Clips hold file paths and lengths from the old root, so they are dropped and looked up again.
// References handed out by audioClip() are invalid after this.
void Engine::setResourceRoot(const std::filesystem::path& root) {
    resources_ = std::make_unique<Resources>(root);
    clips_.clear();
}

Preferences& Engine::preferences() {
    if (!preferences_) {
        dataDirectory_.ensureCreated();
        preferences_ = std::make_unique<Preferences>(dataDirectory_.file(Preferences::kDefaultFileName));
    }
    return *preferences_;
}

// Null brings back the silent back end, so audio() always has one to return.
void Engine::setAudioBackend(std::unique_ptr<AudioBackend> backend) {
    audio_ = backend ? std::move(backend) : std::make_unique<TimingAudioBackend>();
}

// Misses are cached as well: an id without a file gets a clip of the default length and is warned
// about once, not at every play. The map never moves its elements, so the returned reference
// survives later calls, until setResourceRoot() clears the map.
const AudioClip& Engine::audioClip(const std::string& id) {
    if (auto it = clips_.find(id); it != clips_.end()) return it->second;
    AudioClip clip;
    clip.name = id;
    if (auto file = resources_->resolveFile("sounds/" + id, Resources::kSoundExtensions)) {
        clip.file = *file;
        clip.length = soundFileLength(*file);
    } else {
        log::warning("sound '" + id + "' has no file under resources/sounds; it plays silent");
    }
    return clips_.emplace(id, std::move(clip)).first->second;
}

}  // namespace engine
