// The composition root: the one place that knows every service the hub starts and hands each the
// platform services it needs. Services join here as they are built.
#include "game/GameModules.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/ads/AdManager.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/DatabaseManagerMobile.h"
#include "game/data/LocalizationManager.h"
#include "game/data/SaveState.h"
#include "game/data/UserData.h"
#include "game/level/Config.h"
#include "game/sound/SoundManager.h"

// The sound manager registers itself with the hub (and leaves again) as scenes come and go; the profile
// applies its switches to whichever one is there when it starts.
namespace {
class HubSoundSwitches final : public ISoundSwitches {
public:
    explicit HubSoundSwitches(GameManager& hub) : hub_(hub) {}
    void setPlayMusic(bool on) override {
        if (SoundManager* s = current()) s->setPlayMusic(on);
    }
    void setPlaySound(bool on) override {
        if (SoundManager* s = current()) s->setPlaySound(on);
    }

private:
    SoundManager* current() {
        if (!hub_._soundManager)
            engine::log::warning("UserData: no sound manager in this scene for the sound switches");
        return hub_._soundManager;
    }
    GameManager& hub_;
};
}  // namespace

void makeGameModules(GameManager& hub) {
    engine::Engine& e = hub.engine();

    std::unique_ptr<GamePlatform> installed = GamePlatform::take();
    if (!installed) {
        engine::log::info("no platform services installed; using the desktop ones");
        installed = makeDesktopPlatform(e);
    }
    GamePlatform& services = hub.setPlatform(std::move(installed));

    hub.config = &hub.addModule(std::make_unique<Config>(e.resources(), [&hub] { return hub.userData->level; }));
    hub.analyticsManager = &hub.addModule(std::make_unique<FirebaseAnalyticsManager>(
        *services.analytics, e.mainThread(), [&hub] { return hub.userData; }));

    AdEnvironment ads;
    ads.engine = &e;
    ads.network = services.adNetwork.get();
    ads.adUnits = [&hub]() -> const AdUnits* {
        return hub.config && hub.config->adUnits ? &*hub.config->adUnits : nullptr;
    };
    ads.referrer = [&hub]() -> ReffererInfo* { return hub.userData ? hub.userData->reffererInfo.get() : nullptr; };
    ads.routineOwner = hub.objectId();
    hub.adManager = &hub.addModule(std::make_unique<AdManager>(std::move(ads), *services.advertisingId,
                                                               *services.launcher, services.partnerPackage));

    // The store fills the profile that UserData then applies, so the new profile object exists first.
    hub.database = &hub.addModule(
        std::make_unique<DatabaseManagerMobile>(*hub.saver, [&hub]() -> UserData& { return *hub.userData; }));
    hub.localization = &hub.addModule(std::make_unique<LocalizationManager>(e.resources()));
    UserData& user = hub.addModule(std::make_unique<UserData>());
    user.setNewUserFlag(&hub.isNewUser);
    user.setSoundSwitches(&hub.own(std::make_unique<HubSoundSwitches>(hub)));
    hub.userData = &user;
}

void onModulesReady(GameManager& hub) {
    if (hub.adManager) hub.adManager->checkADID();
    if (!hub.isNewUser && hub.userData && hub.userData->reffererInfo) hub.userData->reffererInfo->setUserProperties();
}

void onExitDialogClosed(GameManager& hub) {
    if (hub.adManager) hub.adManager->AdNative()->LoadAd();
}
