#include "game/ui/AreaComplete.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"
#include "game/ads/AdManager.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/data/UserData.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/PopUpManager.h"

AreaComplete::AreaComplete() {
    addClickHandler("onClickNextLevel", [this] { onClickNextLevel(); });
}

void AreaComplete::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    for (const engine::Ref<engine::GameObject>& letter : letters)
        if (engine::GameObject* g = letter.get()) g->transform().setLocalScale(engine::Vec3::zero());
    if (engine::GameObject* host = engine().find(PopUpManager::kObjectName))
        popUpManager = host->getComponent<PopUpManager>();
    GameManager& hub = GameManager::Instance();
    adManager = hub.adManager;
    if (adManager) {
        adManager->requestInterstitial.onCloseAd.add(
            Delegate<>::make<&AreaComplete::RequestInterstitial_onCloseAd>(this));
        adManager->requestInterstitial.onErrorAd.add(
            Delegate<>::make<&AreaComplete::RequestInterstitial_onErrorAd>(this));
    }
    // The profile has already moved on to the next level.
    if (engine::UiText* text = levelNumber.get(); text && hub.userData)
        text->text = std::to_string(hub.userData->level - 1);
}

void AreaComplete::OnAnimationInEnd() {
    BaseWindow::OnAnimationInEnd();
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (engine::GameObject* letter = letters[i].get()) showLetter(*letter, static_cast<int>(i));
    for (const engine::Ref<engine::ParticleEffect>& effect : particles)
        if (engine::ParticleEffect* p = effect.get()) p->play();
}

void AreaComplete::showLetter(engine::GameObject& letter, int i) {
    engine::Ref<engine::GameObject> target = &letter;
    engine::TweenService* tweens = &engine().tweens();
    const float overshoot = kLetterOvershoot + kOvershootStep * static_cast<float>(i);
    // A letter gone before its turn is skipped quietly: both steps are bound to it.
    tweens
        ->delayedCall(kLetterDelay * static_cast<float>(i),
                      [tweens, target, overshoot] {
                          if (!target) return;
                          tweens
                              ->to([target] { return target ? target->transform().localScale() : engine::Vec3::one(); },
                                   [target](const engine::Vec3& s) {
                                       if (target) target->transform().setLocalScale(s);
                                   },
                                   engine::Vec3::one(), kLetterSeconds)
                              .setEase(engine::Ease::OutBack, overshoot)
                              .setTarget(target->objectId())
                              .setIgnoreTimeScale(true);
                      })
        .setTarget(letter.objectId());
}

void AreaComplete::onClickNextLevel() {
    if (_isDeactiveted) return;
    if (PopUpManager* windows = popUpManager.get()) loader = windows->ShowOnly(FactoryPanel::LOADER, false);
    if (!adManager) {
        // No ad module at all: the same as an ad that could not be shown.
        RequestInterstitial_onErrorAd();
        return;
    }
    FirebaseAnalyticsManager::LogEvent(
        AnalyticsEvents::ShowInterstitialAd,
        {platform::AnalyticsParam::text("UnitID", adManager->requestInterstitial.adUnitId)});
    adManager->requestInterstitial.show();
}

void AreaComplete::RequestInterstitial_onCloseAd() {
    continueAfterAd();
}
void AreaComplete::RequestInterstitial_onErrorAd() {
    continueAfterAd();
}

void AreaComplete::continueAfterAd() {
    removeListenerAd();
    engine::Ref<AreaComplete> self = this;
    engine().mainThread().post([self] {
        if (AreaComplete* window = self.get()) window->startRoutine(window->RewardHealthAndTimeToContinue());
    });
}

void AreaComplete::removeListenerAd() {
    if (!adManager) return;
    adManager->requestInterstitial.onCloseAd.remove(
        Delegate<>::make<&AreaComplete::RequestInterstitial_onCloseAd>(this));
    adManager->requestInterstitial.onErrorAd.remove(
        Delegate<>::make<&AreaComplete::RequestInterstitial_onErrorAd>(this));
}

engine::Routine AreaComplete::RewardHealthAndTimeToContinue() {
    co_await engine::endOfFrame();
    if (BaseWindow* waiting = loader.get()) waiting->OnDeactivated(true);
    loader = nullptr;
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::NEXT_STAGE, false, {});
    OnDeactivated(false);
}

void AreaComplete::readFields(engine::FieldReader& reader) {
    BaseWindow::readFields(reader);
    reader.read("letters", letters);
    reader.read("particles", particles);
    reader.read("levelNumber", levelNumber);
}
