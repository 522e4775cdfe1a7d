/*
 * Runs the settings panel's slide and fade, the two audio switches and the level text. Two flags
 * steer the panel: isAnimation blocks new clicks while it moves, and isShow, changed only when a
 * move completes, decides whether the next click opens or closes it. A switch click flips the
 * profile's option, passes it to the sound manager, redraws the icon from there and then saves.
 * Level changes arrive through a listener that is attached only while the panel is enabled.
 */
#include "game/level/TopPanel.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/UiEventSystem.h"
#include "game/core/GameManager.h"
#include "game/data/DatabaseManager.h"
#include "game/data/UserData.h"
#include "game/sound/SoundManager.h"

TopPanel::TopPanel() {
    handlers_.add("onClickOptions", [this] { onClickOptions(); });
    handlers_.add("onClickSound", [this] { onClickSound(); });
    handlers_.add("onClickMusic", [this] { onClickMusic(); });
}

void TopPanel::awake() {
    if (engine::CanvasGroup* group = optionsCanvas.get()) group->alpha = 0.0f;
    // onEnable and onDisable depend on this pointer; if it is null, the panel does not listen for
    // level changes.
    _userData = GameManager::Instance().userData;
}

void TopPanel::onEnable() {
    if (_userData) _userData->OnChangeLevel.add(levelListener());
}

void TopPanel::onDisable() {
    // Adding and removing each build a new delegate from the same method and object, so both must
    // go through levelListener to match.
    if (_userData) _userData->OnChangeLevel.remove(levelListener());
}

void TopPanel::start() {
    setOptionsY(kRestY);
    soundCheck();
    musicCheck();
}

void TopPanel::update() {
    // Only a panel at rest closes: like the button, a tap while it moves does nothing.
    if (!isShow || isAnimation) return;
    const engine::Input& input = engine().input();
    if (!input.getButtonDown("Fire1")) return;
    // A tap on the settings button is left to that button's own click, and a tap inside the panel
    // must not close it while the switches are in use. A tap that hits no interface object counts
    // as outside and closes it.
    if (isPanelOrButton(engine::UiEventSystem::raycast(engine(), input.pointerPosition()))) return;
    onClickOptions();
}

bool TopPanel::isPanelOrButton(const engine::GameObject* hit) const {
    // Climbing the parents makes an icon nested in the button or panel count as a hit. The loop
    // ends before g is null, so an unset reference never matches.
    for (const engine::GameObject* g = hit; g; g = g->parent())
        if (g == Options.get() || g == settingButton.get()) return true;
    return false;
}

// Changes only the height; x and z stay as the scene placed them.
void TopPanel::setOptionsY(float y) {
    engine::GameObject* options = Options.get();
    if (!options) return;
    engine::Vec3 p = options->transform().localPosition();
    p.y = y;
    options->transform().setLocalPosition(p);
}

void TopPanel::init() {
    const UserData* profile = GameManager::Instance().userData;
    if (engine::UiText* text = level.get(); text && profile) text->text = "Level " + std::to_string(profile->level);
}

void TopPanel::UserData_OnChangeLevel() {
    init();
}

void TopPanel::onClickOptions() {
    // The flag is cleared by the completion callback of the move, so further clicks until then are
    // dropped, not queued.
    if (isAnimation) return;
    isAnimation = true;
    engine::TweenService& tweens = engine().tweens();
    engine::Ref<engine::GameObject> button = settingButton;
    engine::Ref<engine::GameObject> options = Options;
    engine::Ref<engine::CanvasGroup> group = optionsCanvas;
    // The callbacks run on later frames, when the panel may be gone, so they hold this reference
    // and test it instead of using the raw pointer.
    engine::Ref<TopPanel> self = this;
    const engine::ObjectId target = gameObject().objectId();

    auto turn = [&](float degrees) {
        if (!button) return;
        // Ignoring the time scale, here and in the other two tweens, keeps the settings usable
        // while a level pause has stopped game time.
        tweens
            .to([button] { return button ? button->transform().localRotation() : engine::Quat{}; },
                [button](const engine::Quat& q) {
                    if (button) button->transform().setLocalRotation(q);
                },
                engine::Quat::euler({0.0f, 0.0f, degrees}), kTurnSeconds)
            .setTarget(button->objectId())
            .setIgnoreTimeScale(true);
    };
    // Kept by value: the move is started again from a completion callback long after this call.
    auto move = [service = &tweens, options, self, target](float y, engine::Ease ease, std::function<void()> done) {
        service
            ->to([options] { return options ? options->transform().localPosition().y : 0.0f; },
                 [self](float v) {
                     if (TopPanel* panel = self.get()) panel->setOptionsY(v);
                 },
                 y, kMoveSeconds)
            .setEase(ease)
            .setTarget(target)
            .setIgnoreTimeScale(true)
            .onComplete(std::move(done));
    };
    auto fade = [service = &tweens, group, target](float alpha) {
        return service
            ->to([group] { return group ? group->alpha : 0.0f; },
                 [group](float a) {
                     if (group) group->alpha = a;
                 },
                 alpha, kFadeSeconds)
            .setTarget(target)
            .setIgnoreTimeScale(true);
    };

    // Opening takes about 1.2 seconds: a 0.2-second fade, then a 1-second drop, while the button
    // turns alongside. isShow becomes true only at the end, so update cannot close a panel that is
    // still dropping.
    if (!isShow) {
        turn(-180.0f);
        // The panel must be fully opaque before it starts to drop in.
        fade(1.0f).onComplete([self, move] {
            if (!self) return;
            // The start height is read when the tween runs, so the first opening drops from 683
            // and later ones from 371. OutBack carries the panel a little past 155 before it
            // settles.
            move(kOpenY, engine::Ease::OutBack, [self] {
                if (!self) return;
                self->isAnimation = false;
                self->isShow = true;
            });
        });
    } else {
        turn(0.0f);
        // Closing goes the other way round: the panel rises from 155 to 371 while still opaque and
        // fades only after that, because its opacity is what hides it at 371.
        move(kClosedY, engine::Ease::InBack, [self, fade] {
            if (!self) return;
            fade(0.0f);
            self->isAnimation = false;
            self->isShow = false;
        });
    }
}

void TopPanel::onClickSound() {
    GameManager& hub = GameManager::Instance();
    UserData* profile = hub.userData;
    if (!profile) return;
    // A profile without options gets a default set first, so the flip below starts from the
    // default value.
    if (!profile->options) profile->options = std::make_shared<OptionsGame>();
    profile->options->isPlaySound = !profile->options->isPlaySound;
    // The manager must be told before soundCheck runs, because the icon is drawn from the
    // manager's state when there is one.
    if (hub._soundManager) hub._soundManager->IsPlaySound(profile->options->isPlaySound);
    soundCheck();
    if (hub.database) hub.database->SaveUserData(false, {}, {});
}

void TopPanel::soundCheck() {
    engine::UiImage* icon = sound.get();
    if (!icon) return;
    GameManager& hub = GameManager::Instance();
    bool on = true;
    // The sound manager's answer outranks the profile's, which is used only when there is no
    // manager. With neither, the switch shows as on.
    if (hub._soundManager) {
        on = hub._soundManager->IsPlaySound();
    } else if (hub.userData && hub.userData->options) {
        on = hub.userData->options->isPlaySound;
    }
    icon->sprite = on ? soundon : soundoff;
}

void TopPanel::onClickMusic() {
    GameManager& hub = GameManager::Instance();
    UserData* profile = hub.userData;
    if (!profile) return;
    if (!profile->options) profile->options = std::make_shared<OptionsGame>();
    profile->options->isPlayMusick = !profile->options->isPlayMusick;
    // As with the sound switch, the manager comes first, since musicCheck asks it which picture to
    // show.
    if (hub._soundManager) hub._soundManager->IsPlayMusic(profile->options->isPlayMusick);
    musicCheck();
    if (hub.database) hub.database->SaveUserData(false, {}, {});
}

void TopPanel::musicCheck() {
    engine::UiImage* icon = music.get();
    if (!icon) return;
    GameManager& hub = GameManager::Instance();
    bool on = true;
    // Same order of sources as soundCheck: the manager, then the profile's options, then on.
    if (hub._soundManager) {
        on = hub._soundManager->IsPlayMusic();
    } else if (hub.userData && hub.userData->options) {
        on = hub.userData->options->isPlayMusick;
    }
    icon->sprite = on ? musicon : musicoff;
}

void TopPanel::readFields(engine::FieldReader& reader) {
    reader.read("level", level);
    reader.read("Options", Options);
    reader.read("optionsCanvas", optionsCanvas);
    reader.read("sound", sound);
    reader.read("settingButton", settingButton);
    reader.read("soundoff", soundoff);
    reader.read("soundon", soundon);
    reader.read("music", music);
    reader.read("musicoff", musicoff);
    reader.read("musicon", musicon);
}
