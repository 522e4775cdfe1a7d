#pragma once
// The preloader scene's controller: brings the services up through the hub while a loading bar fills,
// then does what must happen before play and loads "Main".
//
//   new player:       fetch the install referrer -> hand it to the attribution record -> consent window
//                     "AdsRequest" -> when it has closed, "Main"
//   returning player: the app-open ad, now or once it has loaded -> when it has closed, "Main"; a failed
//                     load (or a failed present) goes straight to "Main"
//
// Neither outside answer may keep the player here for ever: the referrer's answer and the app-open ad's
// load are each waited for at most kAnswerTimeoutSeconds of real time. A referrer that fails or does not
// answer in time is logged, and the consent window is still asked, as on success. "Main" is loaded once.
//
// The install-referrer provider is the hub's (GamePlatform::referrer); without one, the desktop one (the
// data directory's "install_referrer" file), which the hub then keeps with its other services.
//
// Scene fields: "preloader" (the loading bar's UiImage). The window manager is the scene object
// "PopUpManager".
//
// Threading: frame-loop thread. The referrer may answer on any thread; the answer is handed over through
// the main-thread queue.

#include <cstdint>
#include <random>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/UiGraphic.h"
#include "platform/referrer/InstallReferrerProvider.h"

class PopUpManager;
class AdsAppOpen;

class Preloader : public engine::Component {
public:
    static constexpr const char* kMainScene = "Main";
    static constexpr const char* kNewUserLine = "New User";
    static constexpr float kLoadingStepSeconds = 0.15f;
    static constexpr float kLoadingStepMin = 0.1f;
    static constexpr float kLoadingStepMax = 0.3f;
    static constexpr float kAnswerTimeoutSeconds = 8.0f;

    engine::Ref<engine::UiImage> preloader;
    engine::Ref<PopUpManager> popUpManager;

    void init();
    void Instance_OnInit();
    void Instance_ReferrerInformationCollected(const platform::InstallReferrerResult& data);
    void CheckShowAppOpen();
    void ShowOpenApp();
    void AppOpenAd_OnAppOpenAd();
    void AppOpenAd_OnErrorAppOpenAd();
    void AppOpenAd_OnCloseAppOpenAd();
    // The shown ad could not be presented: no close will come.
    void AppOpenAd_OnFailedPresentAppOpenAd();
    void Temp_onHide();
    void LoadSceneMain();
    engine::Routine _LoadingDotsAni();

    // Whether LoadSceneMain() has run.
    [[nodiscard]] bool mainRequested() const { return mainRequested_; }
    // Makes the loading bar's steps repeatable.
    void seedRandom(std::uint32_t seed) { random_.seed(seed); }

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    platform::InstallReferrerProvider& referrerProvider();
    void onReferrerTimeout();
    void onAppOpenTimeout();
    void openConsentWindow();
    void stopWaitingForLoad();
    void stopWaitingForClose();
    [[nodiscard]] AdsAppOpen* appOpenAd() const;

    std::mt19937 random_{std::random_device{}()};
    engine::TweenHandle answerTimeout_;
    bool waitingForReferrer_ = false;
    bool waitingForLoad_ = false;
    bool consentAsked_ = false;
    bool mainRequested_ = false;
};
