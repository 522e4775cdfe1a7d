/*
 * Turns a pointer press into a sound, a scale animation and a delayed click. start resolves the
 * scene's target and handler names into callbacks on m_OnClick and hooks the pointer trigger. Each
 * press then runs onSound and onJellyButton, whose tween sequence calls onPress from one of its
 * last steps. _isAnimationComplete blocks a new animation until the final step has cleared it.
 */
#include "game/ui/ButtonSound.h"

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "game/core/GameManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/ClickTarget.h"

KESTREL_REGISTER_COMPONENT(ButtonSound)

ButtonSound::ButtonSound() : soundName(SoundManager::SOUND_BUTTON_DEFAULT) {}

void ButtonSound::readFields(engine::FieldReader& reader) {
    reader.read("soundName", soundName);
    reader.read("m_OnClickTargets", clickTargets_);
    reader.read("m_OnClickHandlers", clickHandlers_);
    // The lists are paired by index, so unequal lengths would leave a target or a name without its
    // partner.
    if (clickTargets_.size() != clickHandlers_.size())
        reader.fail("m_OnClickHandlers", "needs one handler name per entry of m_OnClickTargets");
}

void ButtonSound::start() {
    _isAnimationComplete = false;
    bindSceneHandlers();
    engine::PointerTrigger* trigger = getComponent<engine::PointerTrigger>();
    // A button whose object has no trigger gets one here, so scene data needn't list it.
    if (!trigger) trigger = &gameObject().addComponent<engine::PointerTrigger>();
    engine::Ref<ButtonSound> self = this;
    trigger->onPointerDown.add(
        [self] {
            if (ButtonSound* b = self.get()) {
                b->onSound();
                b->onJellyButton();
            }
        },
        this);
}

void ButtonSound::bindSceneHandlers() {
    const std::size_t n = std::min(clickTargets_.size(), clickHandlers_.size());
    for (std::size_t i = 0; i < n; ++i) {
        engine::GameObject* target = clickTargets_[i].get();
        const std::string& name = clickHandlers_[i];
        bool bound = false;
        if (target) {
            // The first component that offers the name wins, and later ones on the same object are
            // not asked.
            for (const auto& component : target->components()) {
                auto* offers = dynamic_cast<IClickTarget*>(component.get());
                if (!offers) continue;
                std::function<void()> handler = offers->clickHandler(name);
                if (!handler) continue;
                // The handler belongs to its component; it is only called while that component lives.
                engine::Ref<engine::Component> owner = component.get();
                m_OnClick.add([owner, handler] {
                    if (owner) handler();
                });
                bound = true;
                break;
            }
        }
        // A missing target or unknown name is logged, and the remaining entries are still bound.
        if (!bound)
            engine::log::error("ButtonSound on '" + gameObject().name() + "': no handler '" + name +
                               "' on its click target");
    }
    // The names are needed for binding only; once emptied, another call would add no duplicates.
    clickTargets_.clear();
    clickHandlers_.clear();
}

void ButtonSound::onDestroy() {
    engine().tweens().killTarget(gameObject().objectId());
}

void ButtonSound::onSound() {
    GameManager* hub = GameManager::InstanceIfAlive();
    if (hub && hub->_soundManager) hub->_soundManager->playSound(soundName);
}

void ButtonSound::onJellyButton() {
    if (_isAnimationComplete) return;
    _isAnimationComplete = true;
    engine::TweenService& tweens = engine().tweens();
    const engine::ObjectId node = gameObject().objectId();
    tweens.killTarget(node);

    engine::Ref<engine::GameObject> ref = &gameObject();
    // Read while no press animation runs, so it is the resting scale and repeated presses can't
    // drift. At a base of 1 the first step aims for 1.14028 by 0.92272, and the last, with zero
    // offsets, returns to 1.
    const engine::Vec3 base = transform().localScale();
    auto getter = [ref] { return ref ? ref->transform().localScale() : engine::Vec3{}; };
    auto setter = [ref](const engine::Vec3& s) {
        if (ref) ref->transform().setLocalScale(s);
    };

    // Real time like every window tween: a button must still answer while the game's time is stopped.
    engine::Sequence sequence = tweens.sequence();
    sequence.setTarget(node).setIgnoreTimeScale(true);
    engine::Ref<ButtonSound> self = this;
    for (int i = 0; i < static_cast<int>(std::size(kSteps)); ++i) {
        const Step& step = kSteps[i];
        engine::Tween tween =
            tweens.to(getter, setter, {base.x + step.dx, base.y + step.dy, base.z}, step.seconds).setTarget(node);
        if (i >= kClickStep) tween.setEase(engine::Ease::Linear);
        // The first six steps last 0.297 s together, so the click comes 0.06 s before the
        // animation ends at 0.357 s.
        if (i == kClickStep)
            tween.onComplete([self] {
                if (ButtonSound* b = self.get()) b->onPress();
            });
        if (i == static_cast<int>(std::size(kSteps)) - 1)
            tween.onComplete([self] {
                if (ButtonSound* b = self.get()) b->_isAnimationComplete = false;
            });
        sequence.append(tween);
    }
    sequence.play();
}

void ButtonSound::onPress() {
    // Checked when the click fires, as the button may have been disabled since the touch.
    if (isActiveAndEnabled()) m_OnClick.invoke();
}
