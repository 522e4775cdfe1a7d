/*
 * Resets the window, works out the level's result, then runs two staggered animations and the
 * hand-over to the next level. init subscribes to the interstitial's close and error events and
 * lets showResult fill the texts and the star count that OnShow later reads. Activation starts the
 * stars, and the end of the fade-in starts the letters and particles. The next button ends in one
 * of two ad callbacks, and both lead through continueAfterAd to a routine that closes the waiting
 * window, dispatches NEXT_STAGE and closes this one.
 */
#include "game/ui/AreaComplete.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"
#include "game/ads/AdManager.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/data/LocalizationManager.h"
#include "game/data/UserData.h"
#include "game/level/Board.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/LevelStars.h"
#include "game/ui/PopUpManager.h"

AreaComplete::AreaComplete() {
    addClickHandler("onClickNextLevel", [this] { onClickNextLevel(); });
}

void AreaComplete::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    // Zero scale hides the letters until showLetter grows them back to one; empty references are
    // skipped.
    for (const engine::Ref<engine::GameObject>& letter : letters)
        if (engine::GameObject* g = letter.get()) g->transform().setLocalScale(engine::Vec3::zero());
    if (engine::GameObject* host = engine().find(PopUpManager::kObjectName))
        popUpManager = host->getComponent<PopUpManager>();
    GameManager& hub = GameManager::Instance();
    adManager = hub.adManager;
    if (adManager) {
        // Both outcomes are subscribed before any click can call show(), and removeListenerAd
        // takes them off as a pair.
        adManager->requestInterstitial.onCloseAd.add(
            Delegate<>::make<&AreaComplete::RequestInterstitial_onCloseAd>(this));
        adManager->requestInterstitial.onErrorAd.add(
            Delegate<>::make<&AreaComplete::RequestInterstitial_onErrorAd>(this));
    }
    // The profile has already moved on to the next level.
    if (engine::UiText* text = levelNumber.get(); text && hub.userData)
        text->text = std::to_string(hub.userData->level - 1);
    // Every star gets the empty picture first; showResult then shrinks just the earned ones, so
    // this reset comes before it.
    for (const engine::Ref<engine::UiImage>& star : stars)
        if (engine::UiImage* image = star.get()) image->sprite = starOff;
    // A profile at level 8 gives the result of level 7, the same number the levelNumber text
    // shows.
    if (hub.userData) showResult(hub.userData->level - 1);
}

// Without a Board or a current level it returns before touching earnedStars, which stays at 0, so
// OnShow starts no star.
void AreaComplete::showResult(std::int32_t level) {
    const Board* board = engine().findObjectOfType<Board>();
    if (!board || !board->currentLevel) return;
    // The margin between the two counts: 10 to start and 7 to complete allow 3.
    const std::int32_t allowed = board->currentLevel->count_start - board->currentLevel->count_complete;
    earnedStars = LevelStars::forResult(board->countLost, allowed);
    bestStars = LevelStars::keepBest(engine().preferences(), level, earnedStars);
    const std::string landed = std::to_string(board->countPosadka);
    // The larger count is used so the text can't claim more landings than arrivals: 9 spawned and
    // 10 landed reads 10 of 10.
    const std::string came = std::to_string(std::max(board->countSpawned, board->countPosadka));
    const std::string lost = std::to_string(board->countLost);
    if (engine::UiText* text = landedText.get())
        text->text = localised(kLandedTextId, "Landed " + landed + " of " + came, {landed, came});
    if (engine::UiText* text = lostText.get()) text->text = localised(kLostTextId, "Airplanes lost: " + lost, {lost});
    if (engine::UiText* text = bestText.get()) {
        std::string row;
        for (int i = 0; i < LevelStars::kMaxStars; ++i) row += i < bestStars ? "\u2605" : "\u2606";
        text->text = localised(kBestTextId, "Best " + row, {row});
    }
    // Earned stars start hidden and pop in once the window has appeared; the others show empty at once.
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (engine::UiImage* image = stars[i].get(); image && static_cast<int>(i) < earnedStars)
            image->gameObject().transform().setLocalScale(engine::Vec3::zero());
}

// Looks the text up by id and fills its numbered marks from values. The fallback is returned as it
// is, so callers pass it with the numbers already in place.
std::string AreaComplete::localised(const char* id, const std::string& fallback,
                                    const std::vector<std::string>& values) const {
    const LocalizationManager* texts = GameManager::Instance().localization;
    std::optional<std::string> found = texts ? texts->getText(id) : std::nullopt;
    if (!found) return fallback;
    std::string out = *found;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Marks count from 1 while values count from 0: "{1} of {2}" with 7 and 9 becomes "7 of
        // 9".
        const std::string mark = "{" + std::to_string(i + 1) + "}";
        // The search resumes behind the inserted value, so a value that contains its own mark
        // can't loop forever, and a mark used twice is filled twice.
        for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + values[i].size()))
            out.replace(at, mark.size(), values[i]);
    }
    return out;
}

void AreaComplete::OnAnimationInEnd() {
    BaseWindow::OnAnimationInEnd();
    // The index is the letter's place in the list, so an empty reference leaves a gap in the
    // timing instead of pulling later letters forward.
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (engine::GameObject* letter = letters[i].get()) showLetter(*letter, static_cast<int>(i));
    for (const engine::Ref<engine::ParticleEffect>& effect : particles)
        if (engine::ParticleEffect* p = effect.get()) p->play();
}

void AreaComplete::OnShow() {
    BaseWindow::OnShow();
    // Bounded by both counts, since a template may list fewer star images than were earned.
    for (int i = 0; i < earnedStars && i < static_cast<int>(stars.size()); ++i)
        if (engine::UiImage* star = stars[static_cast<std::size_t>(i)].get()) showStar(star->gameObject(), i);
}

// Waits for the star's turn, swaps in the earned picture and grows it from zero. The third star (i
// = 2) starts at 0.2 s and ends at 0.45 s, inside the 0.5 s fade-in.
void AreaComplete::showStar(engine::GameObject& star, int i) {
    engine::Ref<engine::GameObject> target = &star;
    engine::Ref<engine::UiImage> image = star.getComponent<engine::UiImage>();
    engine::TweenService* tweens = &engine().tweens();
    // Copied, because the delayed call captures no pointer to the window and so can't read starOn
    // later.
    const std::string picture = starOn;
    tweens
        ->delayedCall(kStarStep * static_cast<float>(i),
                      [tweens, target, image, picture] {
                          if (!target) return;
                          if (engine::UiImage* shown = image.get()) shown->sprite = picture;
                          // The getter supplies the starting scale, the zero set in showResult.
                          // The references are tested on each call because the star can be
                          // destroyed between frames.
                          tweens
                              ->to([target] { return target ? target->transform().localScale() : engine::Vec3::one(); },
                                   [target](const engine::Vec3& s) {
                                       if (target) target->transform().setLocalScale(s);
                                   },
                                   engine::Vec3::one(), kStarSeconds)
                              .setEase(engine::Ease::OutBack, kStarOvershoot)
                              .setTarget(target->objectId())
                              .setIgnoreTimeScale(true);
                      })
        .setTarget(star.objectId())
        .setIgnoreTimeScale(true);
}

void AreaComplete::showLetter(engine::GameObject& letter, int i) {
    engine::Ref<engine::GameObject> target = &letter;
    engine::TweenService* tweens = &engine().tweens();
    // Later letters bounce further: the fourth (i = 3) starts after a 0.3 delay with an overshoot
    // of 5.3, against 5.0 for the first.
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
    // The waiting window is remembered so that RewardHealthAndTimeToContinue can close it once the
    // ad is over.
    if (PopUpManager* windows = popUpManager.get()) loader = windows->ShowOnly(FactoryPanel::LOADER, false);
    if (!adManager) {
        // No ad module at all: the same as an ad that could not be shown.
        RequestInterstitial_onErrorAd();
        return;
    }
    // Logged before show(), so the event counts attempts, including those that end in the error
    // callback.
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
    // Unsubscribing comes first, so a further close or error event from the same ad can't start
    // the routine a second time.
    removeListenerAd();
    // The posted task may run after the window is gone; the reference then yields null and nothing
    // starts.
    engine::Ref<AreaComplete> self = this;
    // Posting makes the routine start on the main thread, whichever thread the ad callback arrives
    // on.
    engine().mainThread().post([self] {
        if (AreaComplete* window = self.get()) window->startRoutine(window->RewardHealthAndTimeToContinue());
    });
}

void AreaComplete::removeListenerAd() {
    if (!adManager) return;
    // Delegates built from the same method and object stand for the ones init added, so no handle
    // has to be stored.
    adManager->requestInterstitial.onCloseAd.remove(
        Delegate<>::make<&AreaComplete::RequestInterstitial_onCloseAd>(this));
    adManager->requestInterstitial.onErrorAd.remove(
        Delegate<>::make<&AreaComplete::RequestInterstitial_onErrorAd>(this));
}

engine::Routine AreaComplete::RewardHealthAndTimeToContinue() {
    co_await engine::endOfFrame();
    // Forced, so the waiting window goes at once without a fade-out and its closing is finished
    // before the next stage is announced.
    if (BaseWindow* waiting = loader.get()) waiting->OnDeactivated(true);
    loader = nullptr;
    // Dispatched while this window still covers the scene; its own fade-out starts only
    // afterwards.
    GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::NEXT_STAGE, false, {});
    OnDeactivated(false);
}

void AreaComplete::readFields(engine::FieldReader& reader) {
    BaseWindow::readFields(reader);
    reader.read("letters", letters);
    reader.read("particles", particles);
    reader.read("levelNumber", levelNumber);
    reader.read("landedText", landedText);
    reader.read("lostText", lostText);
    reader.read("bestText", bestText);
    reader.read("stars", stars);
    reader.read("starOn", starOn);
    reader.read("starOff", starOff);
}
