/*
 * Creates windows and decides when each has its turn. A normal request goes through createWindow()
 * into ShowWindow(), which queues the window and closes the current one; the CLOSE_PANEL event
 * then calls onCheck(), which takes the next window from the front. ShowOnly() bypasses the queue,
 * and a modal window shown that way goes through holdFor(), which pauses the board, and later
 * release(), which lifts the pause and lets the queue move. Modal state and queue meet in
 * onCheck(), which shows nothing while a modal window is open.
 */
#include "game/ui/PopUpManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/FieldReader.h"
#include "game/core/BoardEvent.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/level/FactoryPanel.h"

void PopUpManager::readFields(engine::FieldReader& reader) {
    reader.read("factory", factory);
}

void PopUpManager::awake() {
    Initialize();
}

void PopUpManager::Initialize() {
    windowQueue.clear();
    windowQueue.reserve(kQueueCapacity);
    // While a scene is being built its hub may not be up yet; asking Instance() then would make a second
    // hub. start() registers in that case, long before any window can finish closing.
    if (GameManager::InstanceIfAlive()) listen();
}

void PopUpManager::start() {
    // Registers only when awake() could not, so that onCheck() isn't added to the bus twice.
    if (!listening_) listen();
}

void PopUpManager::listen() {
    GameManager::Instance()._GlobalEventDispatcher.addEventListener<&PopUpManager::onCheck>(GameEvents::CLOSE_PANEL,
                                                                                            this);
    listening_ = true;
}

void PopUpManager::onDestroy() {
    // InstanceIfAlive() keeps the teardown from making a new hub when the old one is already gone.
    if (GameManager* hub = GameManager::InstanceIfAlive())
        hub->_GlobalEventDispatcher.removeEventListener<&PopUpManager::onCheck>(GameEvents::CLOSE_PANEL, this);
    listening_ = false;
}

BaseWindow* PopUpManager::createWindow(std::string_view name, engine::GameObject* parent, const WindowParams& prms) {
    if (!parent) {
        parent = engine().find("Canvas");
        if (!parent)
            engine::log::warning("PopUpManager: no \"Canvas\" in the scene; window '" + std::string(name) +
                                 "' is placed at the scene's root");
    }
    // The factory set in the template comes first; without one, a FactoryPanel on this same object
    // is used.
    FactoryPanel* panels = factory.get();
    if (!panels) panels = getComponent<FactoryPanel>();
    if (!panels) {
        engine::log::error("PopUpManager: no window factory, so no window '" + std::string(name) + "'");
        return nullptr;
    }
    engine::GameObject* made = panels->create(name, parent, prms);
    if (!made) {
        engine::log::error("PopUpManager: no window template named '" + std::string(name) + "'");
        return nullptr;
    }
    BaseWindow* window = made->getComponent<BaseWindow>();
    if (!window) {
        engine::log::error("PopUpManager: the template of '" + std::string(name) + "' has no window component");
        // The object already exists at this point, so it is destroyed rather than left in the
        // scene with no window to close it.
        engine().destroy(made);
        return nullptr;
    }
    window->init(prms);
    return window;
}

BaseWindow* PopUpManager::show(std::string_view name, bool force, engine::GameObject* parent,
                               const WindowParams& prms) {
    // When no window could be made, ShowWindow() gets null and throws; ShowOnly() returns nullptr
    // in that case and AddWindow() does nothing.
    return ShowWindow(createWindow(name, parent, prms), force, false);
}

BaseWindow* PopUpManager::ShowOnly(std::string_view name, bool /*force*/, engine::GameObject* parent,
                                   const WindowParams& prms) {
    BaseWindow* window = createWindow(name, parent, prms);
    if (!window) return nullptr;
    // The hold comes before OnActivated(), so the pause and the onHide listener are in place by
    // the time the window appears.
    if (isModal(name)) holdFor(*window);
    window->OnActivated(true);
    return window;
}

bool PopUpManager::isModal(std::string_view name) {
    return name == FactoryPanel::EXIT;
}

void PopUpManager::holdFor(BaseWindow& window) {
    modalWindow = &window;
    window.addOnHide(Delegate<>::make<&PopUpManager::Modal_onHide>(this));
    // A second modal window replaces the first as the one waited for but sends no second
    // BOARD_PAUSE, so one pause is matched by one BOARD_REMOVE_PAUSE.
    if (holding_) return;
    holding_ = true;
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(BoardEvent::BOARD_PAUSE);
}

void PopUpManager::Modal_onHide() {
    // Another modal window opened since is still up: it holds on.
    if (BaseWindow* other = modalWindow.get(); other && other->isVisible) return;
    release();
}

void PopUpManager::release() {
    // Cleared before onCheck() below, which would return early while isModalOpen() is still true.
    modalWindow = nullptr;
    if (!holding_) return;
    holding_ = false;
    if (GameManager* hub = GameManager::InstanceIfAlive())
        hub->_GlobalEventDispatcher.dispatchEventWith(BoardEvent::BOARD_REMOVE_PAUSE);
    // A window whose turn came meanwhile is shown now.
    if (!Current) onCheck();
}

void PopUpManager::update() {
    // A modal window destroyed by someone else never says it has closed.
    if (holding_ && !modalWindow) {
        engine::log::warning("PopUpManager: the modal window went without closing; the queue and the level go on");
        release();
    }
}

BaseWindow* PopUpManager::HideAndShow(std::string_view name, bool force, engine::GameObject* parent,
                                      const WindowParams& prms) {
    return ShowWindow(createWindow(name, parent, prms), force, true);
}

BaseWindow* PopUpManager::ShowWindow(BaseWindow* screen, bool force, bool hide) {
    if (!screen) throw std::out_of_range(kNullScreenMessage);
    windowQueue.insert(windowQueue.begin(), screen);
    BaseWindow* current = Current.get();
    if (hide && !current) {
        engine::log::warning("PopUpManager: HideAndShow with no current window; showing the new one as usual");
    }
    if (hide && current) {
        // The hidden window goes right behind the new one: with A current, B waiting and C
        // requested, the queue becomes C, A, B, so A returns once C has closed.
        windowQueue.insert(windowQueue.begin() + 1, current);
        current->hide = true;
        current->OnDeactivated(false);
    } else if (current) {
        // onCheck() isn't called here: the new window waits at the front until CLOSE_PANEL arrives
        // for the current one.
        current->OnDeactivated(force);
    } else {
        // With no current window the new one is shown right away, unless a modal window is open;
        // then it stays queued and release() picks it up.
        onCheck();
    }
    return screen;
}

void PopUpManager::AddWindow(BaseWindow* screen) {
    if (!screen) return;
    const engine::Ref<BaseWindow> ref = screen;
    // A window that is already waiting keeps its place and isn't queued a second time.
    if (std::find(windowQueue.begin(), windowQueue.end(), ref) != windowQueue.end()) return;
    windowQueue.push_back(ref);
}

void PopUpManager::AddWindow(std::string_view name, engine::GameObject* parent, const WindowParams& prms) {
    AddWindow(createWindow(name, parent, prms));
}

void PopUpManager::Close() {
    if (BaseWindow* current = Current.get()) current->OnDeactivated(false);
}

void PopUpManager::onCheck() {
    // Cleared even when a modal window holds the queue: release() takes an empty Current as the
    // sign that a turn is due.
    Current = nullptr;
    if (isModalOpen()) return;
    // A queued window destroyed by someone else is skipped rather than shown as a dead entry.
    while (!windowQueue.empty()) {
        BaseWindow* next = windowQueue.front().get();
        windowQueue.erase(windowQueue.begin());
        if (!next) continue;
        // The queue and Current are both up to date before OnActivated() runs, in case that call
        // comes back into this manager.
        Current = next;
        next->OnActivated();
        return;
    }
}

void PopUpManager::LoadScene(const std::string& scene, bool withLoaderPopup) {
    startRoutine(loadSceneRoutine(scene, withLoaderPopup));
}

// The scene name is taken by value because the coroutine lives on after LoadScene() returns, when
// the caller's string may be gone.
engine::Routine PopUpManager::loadSceneRoutine(std::string scene, bool withLoaderPopup) {
    if (withLoaderPopup) {
        // The two waits add up to 2.1 seconds before loading starts.
        co_await engine::waitSeconds(2.0f);
        co_await engine::waitSeconds(0.1f);
    }
    // The shared pointer keeps the load state alive across the suspensions while the loop below
    // checks it once a frame.
    std::shared_ptr<const engine::SceneLoadState> state = engine().loadSceneAsync(scene);
    while (!state->done) co_await engine::nextFrame();
}
