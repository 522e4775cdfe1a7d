/*
 * Takes the player from launch to the main scene by one of two routes, chosen by the hub's
 * isNewUser flag once the hub is ready. A new user goes through the install referrer and the
 * consent window, a returning one through the app-open ad. The waits for the referrer and for the
 * ad's load each pair an answer with a timeout, and a flag lets the first to arrive go on while
 * the other is ignored. The routes meet in LoadSceneMain, which acts once. The loading bar is a
 * separate routine that neither measures nor delays this work.
 */
#include "game/startup/Preloader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/FieldReader.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdsAppOpen.h"
#include "game/analytics/ReffererInfo.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/DatabaseManager.h"
#include "game/data/UserData.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/PopUpManager.h"
#include "platform/referrer/DesktopInstallReferrer.h"

void Preloader::readFields(engine::FieldReader& reader) {
    reader.read("preloader", preloader);
}

void Preloader::awake() {
    if (engine::GameObject* g = engine().find(PopUpManager::kObjectName))
        popUpManager = g->getComponent<PopUpManager>();
    // The scene can go on without it: openConsentWindow loads the main scene when there is no
    // window manager.
    if (!popUpManager) engine::log::error("Preloader: no \"PopUpManager\" in this scene, so no consent window");
}

void Preloader::start() {
    // With a hub that is already up, this can request the main scene before the bar's routine has
    // begun.
    init();
    startRoutine(_LoadingDotsAni());
}

void Preloader::onDestroy() {
    engine().tweens().kill(answerTimeout_);
    // The ad belongs to the hub, which outlives this scene, and its events hold delegates bound to
    // this object, so they are taken off before it goes.
    stopWaitingForLoad();
    stopWaitingForClose();
}

void Preloader::init() {
    GameManager& hub = GameManager::Instance();
    // Added before hub.init(), so an OnInit raised during that call is still heard.
    hub.OnInit().add(Delegate<>::make<&Preloader::Instance_OnInit>(this));
    // The hub raises OnInit once; a hub that is already up (this scene opened again) would never call us.
    if (hub.isInit) {
        hub.OnInit().remove(Delegate<>::make<&Preloader::Instance_OnInit>(this));
        Instance_OnInit();
        return;
    }
    hub.init();
}

engine::Routine Preloader::_LoadingDotsAni() {
    // The distribution excludes its upper bound, so the bound is moved one float up to let
    // kLoadingStepMax itself occur. Steps of 0.1 to 0.3 fill an empty bar in four to about ten
    // steps, roughly 0.6 to 1.5 seconds.
    std::uniform_real_distribution<float> step(kLoadingStepMin, std::nextafter(kLoadingStepMax, 1.0f));
    // The reference is read again after each wait, so the routine ends if the bar has been
    // destroyed meanwhile.
    while (engine::UiImage* bar = preloader.get()) {
        if (bar->fillAmount >= 1.0f) break;
        bar->fillAmount = std::min(1.0f, bar->fillAmount + step(random_));
        co_await engine::waitSeconds(kLoadingStepSeconds);
    }
}

void Preloader::Instance_OnInit() {
    GameManager& hub = GameManager::Instance();
    hub.OnInit().remove(Delegate<>::make<&Preloader::Instance_OnInit>(this));
    if (!hub.isNewUser) {
        CheckShowAppOpen();
        return;
    }
    engine::log::info(kNewUserLine);
    // Set before the request goes out, because an answer that finds it false is dropped.
    waitingForReferrer_ = true;
    engine::Ref<Preloader> self = this;
    answerTimeout_ = engine()
                         .tweens()
                         .delayedCall(
                             kAnswerTimeoutSeconds,
                             [self] {
                                 if (Preloader* p = self.get()) p->onReferrerTimeout();
                             },
                             true)
                         .setTarget(gameObject().objectId());
    engine::MainThreadQueue& queue = engine().mainThread();
    // The callback may run on another thread, so it does no more than post to the queue. The
    // reference is resolved in the posted function, on the main thread, where the preloader may
    // already be gone.
    referrerProvider().fetchInstallReferrer([&queue, self](const platform::InstallReferrerResult& data) {
        queue.post([self, data] {
            if (Preloader* p = self.get()) p->Instance_ReferrerInformationCollected(data);
        });
    });
}

platform::InstallReferrerProvider& Preloader::referrerProvider() {
    // The hub outlives this scene, so an answer that comes late still has its provider.
    GamePlatform& services = GameManager::Instance().platform();
    // Made on first need and stored with the hub's services, so later calls return the same
    // provider.
    if (!services.referrer)
        services.referrer = std::make_unique<platform::DesktopInstallReferrer>(
            platform::DesktopInstallReferrer::inDataDirectory(engine().dataDirectory()));
    return *services.referrer;
}

void Preloader::Instance_ReferrerInformationCollected(const platform::InstallReferrerResult& data) {
    if (!waitingForReferrer_) return;  // too late: the preloader has gone on without it
    // Cleared before the work below, so a second answer or the timeout finds nothing left to do.
    waitingForReferrer_ = false;
    engine().tweens().kill(answerTimeout_);
    if (data.Error.empty()) {
        engine::log::info(data.InstallReferrer);
        GameManager& hub = GameManager::Instance();
        // Without user data or an attribution record the referrer is logged but not stored, and
        // the consent window still follows.
        if (UserData* user = hub.userData; user && user->reffererInfo) {
            user->reffererInfo->parse(data.InstallReferrer);
            // The referrer is read at this first start only: it is on the device before anything can end
            // the game, or a player who quits during level 1 would never be attributed.
            if (hub.database) hub.database->SaveUserData(false, {}, {});
        }
    } else {
        engine::log::error("Deferred Deep Link Error!\n" + data.Error +
                           "\nIs Exception: " + (data.IsException ? "True" : "False"));
    }
    openConsentWindow();
}

void Preloader::onReferrerTimeout() {
    if (!waitingForReferrer_) return;
    waitingForReferrer_ = false;
    // The cast makes the message read "8 seconds"; to_string on the float would give "8.000000".
    engine::log::warning("Preloader: the install referrer did not answer within " +
                         std::to_string(static_cast<int>(kAnswerTimeoutSeconds)) + " seconds; going on without it");
    openConsentWindow();
}

void Preloader::openConsentWindow() {
    // The referrer's answer and its timeout both lead here, and the window must not be opened
    // twice.
    if (consentAsked_) return;
    consentAsked_ = true;
    PopUpManager* windows = popUpManager.get();
    BaseWindow* consent = windows ? windows->show(FactoryPanel::ADS_REQUEST, false, nullptr, {}) : nullptr;
    if (!consent) {
        // Without the window nobody can answer, so the answer is left unasked rather than the game stuck.
        engine::log::error("Preloader: the consent window \"AdsRequest\" could not be opened");
        LoadSceneMain();
        return;
    }
    // From here the route rests on the window being hidden. No timer is running, so the player may
    // take as long as they like.
    consent->addOnHide(Delegate<>::make<&Preloader::Temp_onHide>(this));
}

void Preloader::Temp_onHide() {
    LoadSceneMain();
}

AdsAppOpen* Preloader::appOpenAd() const {
    // onDestroy also reaches this, possibly during shutdown, so it asks for a hub that exists
    // rather than risk creating one.
    GameManager* hub = GameManager::InstanceIfAlive();
    return hub && hub->adManager ? hub->adManager->AppOpenAd() : nullptr;
}

void Preloader::CheckShowAppOpen() {
    AdsAppOpen* ad = appOpenAd();
    if (!ad) {
        LoadSceneMain();
        return;
    }
    // An ad that is already loaded is shown at once, with no load handlers and no timer to undo.
    if (ad->IsAdAvailable()) {
        ShowOpenApp();
        return;
    }
    // A load result raised before this point is missed; the timeout below then moves the player
    // on.
    ad->OnAppOpenAd.add(Delegate<>::make<&Preloader::AppOpenAd_OnAppOpenAd>(this));
    ad->OnErrorAppOpenAd.add(Delegate<>::make<&Preloader::AppOpenAd_OnErrorAppOpenAd>(this));
    waitingForLoad_ = true;
    engine::Ref<Preloader> self = this;
    answerTimeout_ = engine()
                         .tweens()
                         .delayedCall(
                             kAnswerTimeoutSeconds,
                             [self] {
                                 if (Preloader* p = self.get()) p->onAppOpenTimeout();
                             },
                             true)
                         .setTarget(gameObject().objectId());
}

void Preloader::stopWaitingForLoad() {
    // Success, error, timeout and onDestroy all come through here. The flag tells whether the
    // handlers and the timer are still in place, so a repeated call does nothing.
    if (!waitingForLoad_) return;
    waitingForLoad_ = false;
    engine().tweens().kill(answerTimeout_);
    if (AdsAppOpen* ad = appOpenAd()) {
        ad->OnAppOpenAd.remove(Delegate<>::make<&Preloader::AppOpenAd_OnAppOpenAd>(this));
        ad->OnErrorAppOpenAd.remove(Delegate<>::make<&Preloader::AppOpenAd_OnErrorAppOpenAd>(this));
    }
}

void Preloader::AppOpenAd_OnAppOpenAd() {
    // The load handlers come off before the ad is shown, or a further load event could call
    // ShowOpenApp a second time.
    stopWaitingForLoad();
    ShowOpenApp();
}

void Preloader::AppOpenAd_OnErrorAppOpenAd() {
    stopWaitingForLoad();
    LoadSceneMain();
}

void Preloader::onAppOpenTimeout() {
    if (!waitingForLoad_) return;
    // Detaching comes first, so an ad that loads after the deadline can no longer open over the
    // scene change.
    stopWaitingForLoad();
    engine::log::warning("Preloader: no app-open ad loaded within " +
                         std::to_string(static_cast<int>(kAnswerTimeoutSeconds)) + " seconds; going on without it");
    LoadSceneMain();
}

void Preloader::ShowOpenApp() {
    AdsAppOpen* ad = appOpenAd();
    if (!ad) {
        LoadSceneMain();
        return;
    }
    // Both outcomes are attached before ShowAppOpenAd, so a failure raised during that call is not
    // lost.
    ad->OnCloseAppOpenAd.add(Delegate<>::make<&Preloader::AppOpenAd_OnCloseAppOpenAd>(this));
    ad->OnFailedPresentAppOpenAd.add(Delegate<>::make<&Preloader::AppOpenAd_OnFailedPresentAppOpenAd>(this));
    ad->ShowAppOpenAd();
}

void Preloader::stopWaitingForClose() {
    // There is no flag for this wait, so onDestroy runs the removal even when ShowOpenApp was
    // never called.
    if (AdsAppOpen* ad = appOpenAd()) {
        ad->OnCloseAppOpenAd.remove(Delegate<>::make<&Preloader::AppOpenAd_OnCloseAppOpenAd>(this));
        ad->OnFailedPresentAppOpenAd.remove(Delegate<>::make<&Preloader::AppOpenAd_OnFailedPresentAppOpenAd>(this));
    }
}

void Preloader::AppOpenAd_OnCloseAppOpenAd() {
    // Either outcome ends the wait, so both handlers are removed, not just the one that fired.
    stopWaitingForClose();
    LoadSceneMain();
}

void Preloader::AppOpenAd_OnFailedPresentAppOpenAd() {
    engine::log::warning("Preloader: the app-open ad could not be shown; going on");
    stopWaitingForClose();
    LoadSceneMain();
}

void Preloader::LoadSceneMain() {
    // Consent, ad and failure paths all end here, and a second request would load the scene again.
    if (mainRequested_) return;
    mainRequested_ = true;
    // A timeout still pending must not fire once the main scene has been requested.
    engine().tweens().kill(answerTimeout_);
    (void)engine().loadSceneAsync(kMainScene);
}
