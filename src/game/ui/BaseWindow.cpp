/*
 * Drives a window through opening and closing with tweens on its canvas group and backdrop.
 * OnActivated starts the fade-in, whose completion calls OnAnimationInEnd; OnDeactivated either
 * fades out towards OnAnimationOutEnd or, when forced, jumps straight there. isVisible tells
 * whether an opening is in effect, while closed_ records that a close has run to its end. The
 * handles fadeIn_ and backdropDelay_ exist so a close can cancel an opening still in progress.
 */
#include "game/ui/BaseWindow.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/data/LocalizationManager.h"
#include "game/sound/SoundManager.h"

KESTREL_REGISTER_COMPONENT(BaseWindow)

BaseWindow::BaseWindow() : soundOpenName(SoundManager::WINDOW_OPEN), soundCloseName(SoundManager::WINDOW_CLOSE) {
    addClickHandler("OnDeactivated", [this] { OnDeactivated(false); });
}

void BaseWindow::readFields(engine::FieldReader& reader) {
    reader.read("fade", fade);
    reader.read("hide", hide);
    reader.read("scaleGameobject", scaleGameobject);
    reader.read("countFade", countFade);
    reader.read("canvasGroup", canvasGroup);
}

void BaseWindow::awake() {
    if (!canvasGroup) canvasGroup = getComponent<engine::CanvasGroup>();
    if (engine::CanvasGroup* group = canvasGroup.get()) {
        // Starts transparent, because OnAnimationIn fades from whatever alpha the group has.
        group->alpha = 0.0f;
    } else {
        engine::log::error("window '" + gameObject().name() + "' has no canvasGroup: it cannot fade in or out");
    }
    // Overwrites any names set before awake, so a derived window with its own sounds has to assign
    // them after this has run.
    soundOpenName = SoundManager::WINDOW_OPEN;
    soundCloseName = SoundManager::WINDOW_CLOSE;
    if (!scaleGameobject) scaleGameobject = &gameObject();
    engine::Transform& t = transform();
    t.setLocalPosition({t.localPosition().x, t.localPosition().y, 0.0f});
    localiseTexts();
}

void BaseWindow::localiseTexts() {
    GameManager* hub = GameManager::InstanceIfAlive();
    const LocalizationManager* texts = hub ? hub->localization : nullptr;
    // With no game manager or localisation service the labels keep the template's texts, as does a
    // label whose id has no entry.
    if (!texts) return;
    std::vector<engine::UiText*> labels;
    gameObject().getComponentsInChildren(labels, true);
    for (engine::UiText* label : labels) {
        if (label->textId.empty()) continue;
        if (std::optional<std::string> text = texts->getText(label->textId)) label->text = *text;
    }
}

engine::Tween BaseWindow::bindToWindow(engine::Tween tween) {
    return tween.setTarget(gameObject().objectId()).setIgnoreTimeScale(true);
}

// Kills by target, so tweens that derived code bound to the window's object stop too. The handles
// are then emptied because they refer to dead tweens.
void BaseWindow::killWindowTweens() {
    engine().tweens().killTarget(gameObject().objectId());
    fadeIn_ = {};
    backdropDelay_ = {};
}

void BaseWindow::soundOpen() {
    if (GameManager* hub = GameManager::InstanceIfAlive(); hub && hub->_soundManager)
        hub->_soundManager->playSound(soundOpenName);
}

void BaseWindow::soundClose() {
    if (GameManager* hub = GameManager::InstanceIfAlive(); hub && hub->_soundManager)
        hub->_soundManager->playSound(soundCloseName);
}

void BaseWindow::OnAnimationIn() {
    engine::Ref<engine::CanvasGroup> group = canvasGroup;
    // Nothing to fade, so the end step runs immediately, which in OnActivated means before OnShow.
    if (!group) {
        OnAnimationInEnd();
        return;
    }
    engine::Tween tween = engine().tweens().to([group] { return group ? group->alpha : 1.0f; },
                                               [group](float a) {
                                                   if (group) group->alpha = a;
                                               },
                                               1.0f, OPEN_POPUP_DURATION);
    // Capturing this is acceptable here because the tween targets the window's object and ends
    // with it.
    bindToWindow(tween).setEase(engine::Ease::Linear).onComplete([this] {
        fadeIn_ = {};
        OnAnimationInEnd();
    });
    fadeIn_ = tween;
}

void BaseWindow::OnAnimationOut() {
    engine::Ref<engine::CanvasGroup> group = canvasGroup;
    if (!group) {
        OnAnimationOutEnd();
        return;
    }
    // The fade starts from the current alpha, so a window closed at 0.4 during its opening fades
    // from 0.4 without a jump.
    engine::Tween tween = engine().tweens().to([group] { return group ? group->alpha : 0.0f; },
                                               [group](float a) {
                                                   if (group) group->alpha = a;
                                               },
                                               0.0f, CLOSE_POPUP_DURATION);
    bindToWindow(tween).setEase(engine::Ease::Linear).onComplete([this] { OnAnimationOutEnd(); });
}

void BaseWindow::OnAnimationInEnd() {
    if (engine::UiImage* backdrop = fade.get()) backdrop->gameObject().setActive(true);
    initListener();
}

void BaseWindow::init(const WindowParams& /*prms*/) {
    gameObject().setActive(false);
    isVisible = false;
}

void BaseWindow::close() {
    removeListener();
    soundClose();
}

void BaseWindow::OnActivated(bool ShowOnly) {
    // Stored before activation and read at the end of the close; the overload without an argument
    // keeps the previous value.
    showOnly = ShowOnly;
    OnActivated();
}

void BaseWindow::OnActivated() {
    closed_ = false;
    gameObject().setActive(true);
    // Activating a window that is already visible skips the sound and the animations and just
    // moves it to the front.
    if (!isVisible) {
        isVisible = true;
        if (engine::UiImage* backdrop = fade.get()) {
            backdrop->color.a = 1.0f;
            backdrop->fadeMultiplier = 0.0f;
            engine::Ref<engine::UiImage> ref = backdrop;
            const float dimmed = countFade;
            // The multiplier jumps from 0 to countFade after 0.05 s; it isn't tweened on the way
            // in, only on the way out.
            backdropDelay_ = bindToWindow(engine().tweens().delayedCall(kFadeDelay, [ref, dimmed] {
                if (ref) ref->fadeMultiplier = dimmed;
            }));
        }
        soundOpen();
        OnAnimationIn();
        OnShow();
    }
    gameObject().setAsLastSibling();
}

void BaseWindow::OnDeactivated(bool force) {
    _isDeactiveted = true;
    if (force && closed_) return;
    if (force) {
        // Tweens go first, so no fade completion can call an end step again after this forced
        // close.
        killWindowTweens();
        close();
        OnAnimationOutEnd();
        isVisible = false;
        return;
    }
    // isVisible drops to false as soon as a normal close begins, so a second click during the
    // fade-out does nothing here. A forced close in that time still works, since closed_ is not
    // yet set.
    if (isVisible) {
        // A close during the fade-in: the fade-in must not finish later and make the window interactive.
        engine().tweens().kill(fadeIn_);
        engine().tweens().kill(backdropDelay_);
        fadeIn_ = {};
        backdropDelay_ = {};
        if (engine::UiImage* backdrop = fade.get()) {
            engine::Ref<engine::UiImage> ref = backdrop;
            bindToWindow(engine().tweens().to([ref] { return ref ? ref->fadeMultiplier : 0.0f; },
                                              [ref](float m) {
                                                  if (ref) ref->fadeMultiplier = m;
                                              },
                                              0.0f, kFadeOutDuration));
        }
        OnAnimationOut();
        close();
    }
    isVisible = false;
}

// Order matters: closed_ is set before listeners run, and CLOSE_PANEL goes out last, when
// listeners and OnHide are done. onHide and showOnly are read after destroy(), which relies on the
// object staying usable until this returns.
void BaseWindow::OnAnimationOutEnd() {
    closed_ = true;
    if (hide) {
        gameObject().setActive(false);
    } else {
        engine().destroy(&gameObject());
    }
    if (onHide.hasListeners()) onHide.raise();
    OnHide();
    if (!showOnly) GameManager::Instance()._GlobalEventDispatcher.dispatchEventWith(GameEvents::CLOSE_PANEL, false);
}
