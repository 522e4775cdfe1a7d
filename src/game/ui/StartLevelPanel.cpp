/*
 * Shows the current level, pulses the play button and, on a click, closes the window and starts
 * the camera motion. Setup happens in init(), where a missing label, user data or button just
 * drops its part. The click handler is bound by name in the constructor and reads the config
 * afresh on each click.
 */
#include "game/ui/StartLevelPanel.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "game/core/GameManager.h"
#include "game/data/UserData.h"
#include "game/flight/MotionCamera.h"
#include "game/level/Config.h"

KESTREL_REGISTER_COMPONENT(StartLevelPanel)

StartLevelPanel::StartLevelPanel() {
    addClickHandler("onClickPlay", [this] { onClickPlay(); });
}

void StartLevelPanel::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    GameManager& hub = GameManager::Instance();
    if (engine::UiText* text = textStage.get(); text && hub.userData)
        text->text = "Level #" + std::to_string(hub.userData->level);
    engine::Ref<engine::GameObject> button = ButtonPlay;
    if (!button) return;
    // The x scale sets the target for all three axes: from 1.0 the button swings to 1.1 and back,
    // 0.8 s each way.
    const float s = button->transform().localScale().x + kPulseGrowth;
    bindToWindow(engine()
                     .tweens()
                     .to([button] { return button ? button->transform().localScale() : engine::Vec3::one(); },
                         [button](const engine::Vec3& v) {
                             if (button) button->transform().setLocalScale(v);
                         },
                         engine::Vec3{s, s, s}, kPulseSeconds)
                     .setLoops(-1, engine::LoopType::Yoyo));
}

void StartLevelPanel::onClickPlay() {
    // A second click while the window is already closing must not close it again.
    if (_isDeactiveted) return;
    const Config* config = GameManager::Instance().config;
    // Checked before anything changes, so a refused click leaves the window open and the camera
    // still.
    if (!config || !config->checkLevel()) return;
    OnDeactivated(false);
    if (engine::Camera* camera = engine::Camera::main()) {
        if (MotionCamera* motion = camera->getComponent<MotionCamera>()) motion->init();
    }
}

void StartLevelPanel::readFields(engine::FieldReader& reader) {
    BaseWindow::readFields(reader);
    reader.read("ButtonPlay", ButtonPlay);
    reader.read("textStage", textStage);
}
