#pragma once
// The one service hub of the process: owns the global event bus and every long-lived service, starts
// the start-up modules one at a time, opens the exit dialog on the back key, and answers whether the
// player has passed the last level.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/EventDispatcher.h"
#include "game/core/Imodule.h"
#include "game/core/Notification.h"
#include "game/core/PopUpHost.h"
#include "game/core/Singleton.h"

class Config;
class FirebaseAnalyticsManager;
class AdManager;
class DatabaseManager;
class LocalizationManager;
class UserData;
class SaveState;
class SoundManager;
struct GamePlatform;

class GameManager : public Singleton<GameManager>, public Imodule {
public:
    static constexpr const char* kObjectName = "GameManager";
    static constexpr int kLastLevel = 10;

    // Fills moduleQueue (through addModule) and the module fields, in start order. The game's own
    // list is makeGameModules (game/GameModules.h); tests put modules of their own in its place.
    using ModuleFactory = std::function<void(GameManager&)>;

    GameManager();
    ~GameManager() override;

    IPopUpHost* _popUpManager = nullptr;
    engine::Ref<engine::Component> _popUpManagerComponent;  // tells whether _popUpManager still lives
    IPopUp* _popUpShow = nullptr;
    engine::ObjectId _popUpShowObject;
    EventDispatcher _GlobalEventDispatcher;
    bool isInit = false;
    UserData* userData = nullptr;
    Config* config = nullptr;
    LocalizationManager* localization = nullptr;
    SaveState* saver = nullptr;
    DatabaseManager* database = nullptr;
    SoundManager* _soundManager = nullptr;
    bool isNewUser = false;
    AdManager* adManager = nullptr;
    std::deque<Imodule*> moduleQueue;
    FirebaseAnalyticsManager* analyticsManager = nullptr;

    Notification<>& OnInit() override { return onInit_; }
    void init() override;
    void loadModuleQueue();
    void loadComplete();
    [[nodiscard]] bool checkMaxLevel() const;
    void PopUpShow_onHide();

    // The hub owns what its factory makes.
    template <class M>
    M& addModule(std::unique_ptr<M> module) {
        M& ref = *module;
        moduleQueue.push_back(&ref);
        owned_.push_back(std::move(module));
        return ref;
    }
    // Services without a start-up step that the hub owns all the same (the save storage).
    template <class S>
    S& own(std::unique_ptr<S> service) {
        S& ref = *service;
        ownedServices_.push_back(std::shared_ptr<void>(std::move(service)));
        return ref;
    }

    // The platform services (GamePlatform.h), owned by the hub: the bundle the module factory handed
    // over, or an empty one when nothing was (a test's own modules).
    [[nodiscard]] GamePlatform& platform();
    GamePlatform& setPlatform(std::unique_ptr<GamePlatform> services);

    static void setModuleFactory(ModuleFactory factory);
    static void resetModuleFactory();

    // Tells the hub which window manager opens the exit dialog (a scene setting).
    void setPopUpManager(engine::Component* managerComponent, IPopUpHost* manager);

protected:
    void update() override;

private:
    IPopUpHost* currentPopUpHost();

    Notification<> onInit_;
    GamePlatform* platform_ = nullptr;
    std::vector<std::unique_ptr<Imodule>> owned_;
    std::vector<std::shared_ptr<void>> ownedServices_;
    static ModuleFactory& factory();
};
