#pragma once
// The engine instance: scenes and their objects, the frame loop and the services components use.
// One engine exists at a time (the game's, or a test's); components reach it through Engine::current().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/input/Input.h"
#include "engine/io/DataDirectory.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/ComponentList.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/UiEventSystem.h"

namespace engine {

class ParticleClock;
class Renderer;
class Resources;
class Preferences;
struct BuiltObjects;

struct EngineOptions {
    std::filesystem::path resourceRoot = "resources";
    // Empty: the player's data directory from the environment (XDG rules).
    std::filesystem::path dataDirectory;
};

// Completion state of an asynchronous scene load.
struct SceneLoadState {
    std::string name;
    bool done = false;
    bool failed = false;
    float progress = 0.0f;
};

class Engine {
public:
    explicit Engine(const EngineOptions& options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    [[nodiscard]] static Engine& current();
    [[nodiscard]] static Engine* currentOrNull();

    [[nodiscard]] ComponentRegistry& components() { return registry_; }

    // ---- scenes and objects ----
    [[nodiscard]] Scene* activeScene() const { return active_.get(); }
    // Objects marked to survive scene loads live here.
    [[nodiscard]] Scene* persistentScene() const { return persistent_.get(); }
    // A new, active, empty object: a root of the active scene, or a child of `parent`.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    void dontDestroyOnLoad(GameObject& object);

    // Destroys at the end of this frame: the object with its children and components.
    void destroy(GameObject* object);
    void destroy(Component* component);
    // Destroys now; for scene teardown and tests, not for use inside hooks of the same object.
    void destroyImmediate(GameObject* object);

    // Replaces the active scene with the named one from resources/scenes. The load completes at the
    // start of a later frame; the returned state says when.
    std::shared_ptr<const SceneLoadState> loadSceneAsync(const std::string& name);
    // Loads a scene into the active place right now (tests and first start).
    bool loadSceneNow(const std::string& name);

    // Makes a copy of a stored object (resources/<path>.json) under `parent`, or as a root of the active
    // scene. Hooks run as for any new object. nullptr, with a log line, when the file is missing or broken.
    GameObject* instantiate(const std::string& storedObjectPath, GameObject* parent = nullptr);
    GameObject* instantiate(const std::string& storedObjectPath, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);
    // Builds objects from JSON already in memory; `fileName` names it in log lines.
    GameObject* instantiateJson(const nlohmann::json& file, const std::string& fileName, GameObject* parent = nullptr);

    // ---- finding ----
    // First active object with this name, or a path "Root/Child".
    [[nodiscard]] GameObject* find(std::string_view nameOrPath) const;
    [[nodiscard]] GameObject* findWithTag(std::string_view tag) const;
    [[nodiscard]] std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // Active-and-enabled components of a type across the loaded scenes, in creation order. Each asked
    // type keeps its own list of components, made on first ask and kept up to date as components come
    // and go, so a find reads only the components of that type.
    template <class T>
    [[nodiscard]] T* findObjectOfType(bool includeInactive = false) const {
        for (const ComponentList::Entry& e : componentsOfType(componentTypeMatch<std::remove_cv_t<T>>).entries())
            if (Component* c = e.component;
                c && !c->isDestroyRequested() && (includeInactive || c->isActiveAndEnabled()))
                return componentCast<T>(c);
        return nullptr;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const ComponentList::Entry& e : componentsOfType(componentTypeMatch<std::remove_cv_t<T>>).entries())
            if (Component* c = e.component;
                c && !c->isDestroyRequested() && (includeInactive || c->isActiveAndEnabled()))
                out.push_back(componentCast<T>(c));
        return out;
    }
    // Calls fn(T&) on every component of a type the engine holds, whatever its state (disabled, inactive,
    // destroy requested), in creation order.
    template <class T, class Fn>
    void forEachComponentOfType(Fn&& fn) const {
        for (const ComponentList::Entry& e : componentsOfType(componentTypeMatch<std::remove_cv_t<T>>).entries())
            if (Component* c = e.component) fn(*componentCast<T>(c));
    }

    // ---- the frame ----
    // Runs one frame that lasted `realDeltaSeconds` of real time.
    void tick(double realDeltaSeconds);
    [[nodiscard]] std::uint64_t frameCount() const { return frameCount_; }
    // This frame's time record: frame time, time scale, real time.
    [[nodiscard]] const Time& time() const { return timer_.time(); }
    // 0 pauses game time; delayed calls and tweens that ignore the scale go on.
    void setTimeScale(float scale) { timer_.setTimeScale(scale); }

    // ---- services ----
    // Where packaged resources are read from (resources/ of the build tree or the installed copy).
    void setResourceRoot(const std::filesystem::path& root);
    [[nodiscard]] Resources& resources() { return *resources_; }
    [[nodiscard]] DataDirectory& dataDirectory() { return dataDirectory_; }
    // Opened on first use from the data directory's "prefs.json".
    [[nodiscard]] Preferences& preferences();
    [[nodiscard]] Input& input() { return input_; }
    [[nodiscard]] TweenService& tweens() { return *tweens_; }
    // The clocks of the bursts that age together (ParticleClock.h).
    [[nodiscard]] ParticleClock& particleClock() { return *particleClock_; }
    [[nodiscard]] PhysicsSystem& physics() { return *physics_; }
    // Pointer presses on the canvases, processed right after input each frame.
    [[nodiscard]] UiEventSystem& ui() { return *ui_; }
    // The nearest collider the ray enters (triggers included), or nothing.
    [[nodiscard]] std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = physics::kUnlimited) const;
    // The window's drawable size in pixels (the front end sets it; 540 x 960 otherwise).
    void setScreenSize(float width, float height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    [[nodiscard]] float screenWidth() const { return screenWidth_; }
    [[nodiscard]] float screenHeight() const { return screenHeight_; }
    // The sky drawn behind the level (a resource path), set by the game.
    void setSky(std::string sky) { sky_ = std::move(sky); }
    [[nodiscard]] const std::string& sky() const { return sky_; }
    // The sky the game will set next (the level behind its start window), so a renderer can have it ready
    // by then; empty: none known.
    void setNextSky(std::string sky) { nextSky_ = std::move(sky); }
    [[nodiscard]] const std::string& nextSky() const { return nextSky_; }
    [[nodiscard]] RoutineScheduler& routines() { return *routines_; }
    // Safe to post to from any thread; runs on the frame loop early in the next frame.
    [[nodiscard]] MainThreadQueue& mainThread() { return mainThread_; }
    [[nodiscard]] AudioBackend& audio() { return *audio_; }
    void setAudioBackend(std::unique_ptr<AudioBackend> backend);
    // A clip by its sound id ("sfx_button" -> resources/sounds/sfx_button.wav), its length read once.
    [[nodiscard]] const AudioClip& audioClip(const std::string& id);

    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    [[nodiscard]] Renderer* renderer() const { return renderer_; }

    // Engine-internal bookkeeping, called by GameObject.
    void rememberComponent(Component& c);
    void forgetComponent(Component& c);
    // Brings a freshly built tree up: awake and enable hooks in tree order.
    void activateNew(GameObject& root);
    // Takes `c` out of the coming update passes, keeping its place, if the next one would update it (it is
    // started, enabled and in the list); false otherwise. Unparked, it is updated in its place again.
    bool parkUpdater(Component& c);
    void unparkUpdater(Component& c);
    // The frame's update pass is under way and has not yet come to `c`'s place.
    [[nodiscard]] bool updatePassAheadOf(const Component& c) const {
        return inUpdatePass_ && c.engineSerial_ > updateReached_;
    }

private:
    // The components of one asked type.
    struct TypeList {
        ComponentTypeMatch* match = nullptr;
        ComponentList components;
    };
    // The list of an asked type, made from every component on first ask.
    [[nodiscard]] const ComponentList& componentsOfType(ComponentTypeMatch& match) const;
    // The lists a component of c's exact type belongs in, in the order of typeLists_: worked out once for
    // each type, and again after a list has been made.
    struct ListsOfType {
        std::uint64_t version = 0;  // typeListsVersion_ when worked out; 0 never
        std::vector<TypeList*> lists;
    };
    const std::vector<TypeList*>& typeListsOf(const Component& c);

    bool replaceActiveScene(const std::string& name);
    void placeTops(BuiltObjects& built, GameObject* parent, Scene* scene, std::vector<GameObject*>& placed);
    void runStartHooks();
    // Calls update() or lateUpdate() on every started, enabled component of `list`.
    void runFrameHook(void (Component::*hook)(), ComponentList& list);
    void runPendingDestroys();
    void completeSceneLoads();
    void tearDown(GameObject& object);
    void compactComponents();

    static Engine* current_;

    ComponentRegistry registry_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<Component*> all_;  // creation order; nullptr where one was removed
    std::size_t removedCount_ = 0;
    std::uint64_t componentSerial_ = 0;
    mutable std::vector<std::unique_ptr<TypeList>> typeLists_;  // by the match's query index
    mutable std::uint64_t typeListsVersion_ = 1;                // one more for every list made
    std::vector<ListsOfType> listsOfType_;                      // by exact type id
    ComponentList startPending_;                                // not started yet
    ComponentList updaters_;                                    // not known to keep the empty update()
    ComponentList lateUpdaters_;                                // the same for lateUpdate()
    int runningHooks_ = 0;                                      // a pass over one of the three lists is under way
    bool inUpdatePass_ = false;                                 // the pass over updaters_ is
    std::uint64_t updateReached_ = 0;                           // the serial of the place it has come to
    bool startedSinceCompact_ = false;
    std::uint64_t emptyHookVersion_ = 0;
    std::vector<Ref<GameObject>> pendingObjectDestroys_;
    std::vector<Ref<Component>> pendingComponentDestroys_;
    std::vector<std::shared_ptr<SceneLoadState>> pendingLoads_;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<Resources> resources_;
    DataDirectory dataDirectory_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<AudioBackend> audio_;
    std::map<std::string, AudioClip, std::less<>> clips_;
    Input input_;
    FrameTimer timer_;
    MainThreadQueue mainThread_;
    std::unique_ptr<TweenService> tweens_;
    std::unique_ptr<ParticleClock> particleClock_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<PhysicsSystem> physics_;
    std::unique_ptr<UiEventSystem> ui_;
    float screenWidth_ = 540.0f;
    float screenHeight_ = 960.0f;
    std::string sky_;
    std::string nextSky_;
    std::uint64_t frameCount_ = 0;
};

}  // namespace engine
