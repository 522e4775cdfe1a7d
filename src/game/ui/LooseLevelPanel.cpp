/*
 * Runs the choice after a lost level: watch a rewarded ad to go on, or decline. init() subscribes
 * to three reports of the rewarded controller, and onClickContinue() puts up the waiting window
 * and starts the ad. The reports do their work from the main-thread queue: a reward closes the
 * waiting window, sends CONTINUE and closes this window, a closed ad only removes the waiting
 * window, and an error also shows a message. removeListener() takes back the subscriptions and the
 * pulse tween.
 */
#include "game/ui/LooseLevelPanel.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "game/ads/AdManager.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/PopUpManager.h"

KESTREL_REGISTER_COMPONENT(LooseLevelPanel)

LooseLevelPanel::LooseLevelPanel() {
    addClickHandler("onClickContinue", [this] { onClickContinue(); });
    addClickHandler("onClickNoThanks", [this] { onClickNoThanks(); });
}

void LooseLevelPanel::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    // popUpManager stays empty when the scene has no such object, so each later use checks it
    // first.
    if (engine::GameObject* host = engine().find(PopUpManager::kObjectName))
        popUpManager = host->getComponent<PopUpManager>();
    adManager = GameManager::Instance().adManager;
    if (adManager) {
        adManager->reward.onReward.add(Delegate<>::make<&LooseLevelPanel::RewardAdShow_onReward>(this));
        adManager->reward.onErrorAd.add(Delegate<>::make<&LooseLevelPanel::Reward_onErrorAd>(this));
        adManager->reward.onRewardClose.add(Delegate<>::make<&LooseLevelPanel::Reward_onRewardClose>(this));
    }
    // The tween's lambdas capture this local Ref rather than the window; if the button is
    // destroyed, they read a scale of one and write nothing.
    engine::Ref<engine::GameObject> button = buttonContinue;
    if (!button) return;
    // With -1 loops the pulse between the button's own scale and 1.1 has no end of its own;
    // removeListener() kills it.
    tweenButton =
        bindToWindow(engine()
                         .tweens()
                         .to([button] { return button ? button->transform().localScale() : engine::Vec3::one(); },
                             [button](const engine::Vec3& v) {
                                 if (button) button->transform().setLocalScale(v);
                             },
                             engine::Vec3{kPulseScale, kPulseScale, kPulseScale}, kPulseSeconds)
                         .setLoops(-1, engine::LoopType::Yoyo));
}

void LooseLevelPanel::removeListener() {
    BaseWindow::removeListener();
    removeListenerAd();
    engine().tweens().kill(tweenButton);
}

void LooseLevelPanel::removeListenerAd() {
    // Runs at the reward and again from removeListener(), so removing the same delegates twice has
    // to be harmless.
    if (!adManager) return;
    adManager->reward.onReward.remove(Delegate<>::make<&LooseLevelPanel::RewardAdShow_onReward>(this));
    adManager->reward.onErrorAd.remove(Delegate<>::make<&LooseLevelPanel::Reward_onErrorAd>(this));
    adManager->reward.onRewardClose.remove(Delegate<>::make<&LooseLevelPanel::Reward_onRewardClose>(this));
}

void LooseLevelPanel::onClickContinue() {
    if (_isDeactiveted) return;
    // ShowOnly() keeps the waiting window outside the queue, so this window remains the current
    // one beneath it.
    if (PopUpManager* windows = popUpManager.get()) loader = windows->ShowOnly(FactoryPanel::LOADER, false);
    // A missing ad manager is handled like a failed ad: the waiting window just opened is closed
    // again and the error message appears.
    if (!adManager) {
        Reward_onErrorAd();
        return;
    }
    FirebaseAnalyticsManager::LogEvent(AnalyticsEvents::ShowRewardedAd,
                                       {platform::AnalyticsParam::text("UnitID", adManager->reward.adUnitId)});
    adManager->reward.show();
}

void LooseLevelPanel::onClickNoThanks() {
    if (_isDeactiveted) return;
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::ONNOTHNAKS, false, {});
    OnDeactivated(false);
}

void LooseLevelPanel::onFrameLoop(void (LooseLevelPanel::*work)()) {
    // The Ref is resolved when the queued work runs, because the window may be destroyed between
    // the report and that moment.
    engine::Ref<LooseLevelPanel> self = this;
    engine().mainThread().post([self, work] {
        if (LooseLevelPanel* window = self.get()) (window->*work)();
    });
}

void LooseLevelPanel::RewardAdShow_onReward() {
    // Unsubscribing first means that a close report following the reward no longer reaches this
    // window; the routine closes the waiting window instead.
    removeListenerAd();
    engine::Ref<LooseLevelPanel> self = this;
    engine().mainThread().post([self] {
        if (LooseLevelPanel* window = self.get()) window->startRoutine(window->RewardHealthAndTimeToContinue());
    });
}

void LooseLevelPanel::Reward_onRewardClose() {
    onFrameLoop(&LooseLevelPanel::closeLoader);
}

void LooseLevelPanel::Reward_onErrorAd() {
    onFrameLoop(&LooseLevelPanel::showAdError);
}

void LooseLevelPanel::closeLoader() {
    if (BaseWindow* waiting = loader.get()) waiting->OnDeactivated(true);
    loader = nullptr;
}

void LooseLevelPanel::showAdError() {
    closeLoader();
    if (PopUpManager* windows = popUpManager.get())
        windows->ShowOnly(FactoryPanel::PopUpText, false, nullptr, WindowParams{std::string(kAdErrorMessage)});
}

engine::Routine LooseLevelPanel::RewardHealthAndTimeToContinue() {
    co_await engine::endOfFrame();
    closeLoader();
    // CONTINUE is dispatched before this window closes, the same order that onClickNoThanks()
    // keeps for its event.
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::CONTINUE, false, {});
    OnDeactivated(false);
}

void LooseLevelPanel::readFields(engine::FieldReader& reader) {
    BaseWindow::readFields(reader);
    reader.read("buttonContinue", buttonContinue);
}
