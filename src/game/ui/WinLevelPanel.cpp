/*
 * Grows a window in and leads through an interstitial to the next stage. init() subscribes to the
 * ad's close event and starts a timer that takes the same path as the button, onClickNextLevel().
 * That only shows the ad; the stage event and the window's own close wait for the ad's close
 * event. removeListener() undoes the subscription.
 */
#include "game/ui/WinLevelPanel.h"

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistration.h"
#include "game/ads/AdManager.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"

KESTREL_REGISTER_COMPONENT(WinLevelPanel)

WinLevelPanel::WinLevelPanel() {
    addClickHandler("onClickNextLevel", [this] { onClickNextLevel(); });
}

// Sets the start state for OnAnimationIn(): half size, and full alpha at once because the growth
// tween changes only the scale.
void WinLevelPanel::awake() {
    BaseWindow::awake();
    if (engine::GameObject* grows = scaleGameobject.get())
        grows->transform().setLocalScale({kStartScale, kStartScale, kStartScale});
    if (engine::CanvasGroup* group = canvasGroup.get()) group->alpha = 1.0f;
}

void WinLevelPanel::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    // Kept in the member because removeListener() and onClickNextLevel() use it later; both do
    // nothing while it is null.
    adManager = GameManager::Instance().adManager;
    if (adManager)
        adManager->requestInterstitial.onCloseAd.add(
            Delegate<>::make<&WinLevelPanel::RequestInterstitial_onCloseAd>(this));
    engine::Ref<WinLevelPanel> self = this;
    bindToWindow(engine().tweens().delayedCall(kAutoNextSeconds, [self] {
        if (WinLevelPanel* window = self.get()) window->onClickNextLevel();
    }));
}

// Replaces the base animation without calling it, so this method itself has to see that
// OnAnimationInEnd() runs.
void WinLevelPanel::OnAnimationIn() {
    engine::Ref<engine::GameObject> grows = scaleGameobject;
    engine::Ref<WinLevelPanel> self = this;
    // With nothing to grow no tween would ever complete, so the end step is called directly.
    if (!grows) {
        OnAnimationInEnd();
        return;
    }
    // Runs from the 0.5 set in awake() to 1.0; OutBack passes the target and then settles back on
    // it.
    bindToWindow(engine()
                     .tweens()
                     .to([grows] { return grows ? grows->transform().localScale() : engine::Vec3::one(); },
                         [grows](const engine::Vec3& s) {
                             if (grows) grows->transform().setLocalScale(s);
                         },
                         engine::Vec3::one(), kGrowSeconds)
                     .setEase(engine::Ease::OutBack, kGrowOvershoot)
                     .onComplete([self] {
                         if (WinLevelPanel* window = self.get()) window->OnAnimationInEnd();
                     }));
}

// The delegate is built again from the same method and object as in init(), so no handle has to be
// stored; the two must stay in step.
void WinLevelPanel::removeListener() {
    BaseWindow::removeListener();
    if (adManager)
        adManager->requestInterstitial.onCloseAd.remove(
            Delegate<>::make<&WinLevelPanel::RequestInterstitial_onCloseAd>(this));
}

void WinLevelPanel::onClickNextLevel() {
    if (!adManager) return;
    FirebaseAnalyticsManager::LogEvent(
        AnalyticsEvents::ShowInterstitialAd,
        {platform::AnalyticsParam::text("UnitID", adManager->requestInterstitial.adUnitId)});
    adManager->requestInterstitial.show();
}

void WinLevelPanel::RequestInterstitial_onCloseAd() {
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::NEXT_STAGE, false, {});
    OnDeactivated(false);
}
