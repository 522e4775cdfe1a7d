/*
 * Runs start-up as a chain: init() has the factory fill moduleQueue, then loadModuleQueue() starts
 * the next module on each OnInit until the queue is empty and loadComplete() raises the hub's own.
 * Independently, update() opens the exit dialog on the back key. _popUpShow and _popUpShowObject
 * record the open dialog until PopUpShow_onHide() clears them.
 */
#include "game/core/GameManager.h"

#include "engine/io/Log.h"
#include "game/GameModules.h"
#include "game/core/GamePlatform.h"
#include "game/data/SaveState.h"
#include "game/data/UserData.h"

GameManager::ModuleFactory& GameManager::factory() {
    static ModuleFactory f = makeGameModules;
    return f;
}

void GameManager::setModuleFactory(ModuleFactory f) {
    // Calling an empty std::function would throw in init(), so an empty one selects the default.
    factory() = f ? std::move(f) : ModuleFactory(makeGameModules);
}
void GameManager::resetModuleFactory() {
    factory() = makeGameModules;
}

// The first profile exists only so that userData is never empty; init() replaces it with the one it starts.
GameManager::GameManager() {
    userData = &own(std::make_unique<UserData>());
    saver = &own(std::make_unique<SaveState>(engine::Engine::current().dataDirectory().root()));
}
GameManager::~GameManager() = default;

GamePlatform& GameManager::platform() {
    return platform_ ? *platform_ : setPlatform(std::make_unique<GamePlatform>());
}

GamePlatform& GameManager::setPlatform(std::unique_ptr<GamePlatform> services) {
    // A bundle handed over earlier stays with the hub: its modules may still use its services.
    platform_ = &own(std::move(services));
    return *platform_;
}

void GameManager::init() {
    engine::log::info("init");
    if (isInit) return;
    factory()(*this);
    loadModuleQueue();
}

void GameManager::loadModuleQueue() {
    if (moduleQueue.empty()) {
        loadComplete();
        return;
    }
    Imodule* next = moduleQueue.front();
    // Popped before init(): a module that raises OnInit inside init() re-enters this function at
    // once and would otherwise find itself at the front again.
    moduleQueue.pop_front();
    // Subscribed first, since a signal raised inside init() with no listener would be lost and the
    // chain would stop.
    next->OnInit().add(Delegate<>::make<&GameManager::loadModuleQueue>(this));
    next->init();
}

void GameManager::loadComplete() {
    onModulesReady(*this);
    isInit = true;
    if (onInit_.hasListeners()) onInit_.raise();
}

void GameManager::setPopUpManager(engine::Component* managerComponent, IPopUpHost* manager) {
    _popUpManagerComponent = managerComponent;
    _popUpManager = manager;
}

IPopUpHost* GameManager::currentPopUpHost() {
    if (_popUpManager && _popUpManagerComponent) return _popUpManager;
    // The hub outlives scenes: the exit dialog opens in whichever scene is active now.
    _popUpManager = nullptr;
    if (engine::GameObject* g = engine().find("PopUpManager")) {
        for (const auto& c : g->components()) {
            // IPopUpHost is no Component, so this is a cross-cast; the first component that also
            // implements it wins.
            if (auto* host = dynamic_cast<IPopUpHost*>(c.get())) {
                setPopUpManager(c.get(), host);
                break;
            }
        }
    }
    return _popUpManager;
}

void GameManager::update() {
    if (!engine().input().backKeyDown()) return;
    // The id is checked too, because a dialog destroyed without raising onHide would otherwise
    // block the key for good.
    if (_popUpShow && engine::Object::isAlive(_popUpShowObject)) return;
    _popUpShow = nullptr;
    IPopUpHost* host = currentPopUpHost();
    if (!host) {
        engine::log::warning("back key: no window manager in this scene, so no exit dialog");
        return;
    }
    IPopUp* dialog = host->ShowOnly("ExitWindow");
    if (!dialog) return;
    _popUpShow = dialog;
    _popUpShowObject = dialog->popUpObject().objectId();
    dialog->onHideEvent().add(Delegate<>::make<&GameManager::PopUpShow_onHide>(this));
}

void GameManager::PopUpShow_onHide() {
    _popUpShow = nullptr;
    _popUpShowObject = {};
    onExitDialogClosed(*this);
}

bool GameManager::checkMaxLevel() const {
    // With kLastLevel at 10, level 10 gives false and level 11 gives true.
    return userData->level > kLastLevel;
}
