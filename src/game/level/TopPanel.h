#pragma once
// The bar at the top of the screen: the player's level, and a settings button that slides an options
// panel with the sound-effects switch and the music switch in and out. It follows the profile's level by
// itself while active. Both switches are saved the same way: the profile's options, the sound manager
// (which mirrors them into the preference store), then the profile is saved. Before the first frame
// each switch's icon is set from the sound manager, so a switch saved off shows off from the start.
//
// The open panel closes on a second tap on the settings button or on a tap anywhere outside the panel
// (that tap still reaches what it landed on). The scene keeps the button after the panel, so it draws
// above it and keeps its taps, and puts the bar on a canvas of its own above the windows' canvas, so
// the bar and its panel answer while a window is open.
//
// Buttons reach it by handler name (IClickTarget): "onClickOptions", "onClickSound", "onClickMusic".

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "game/core/Notification.h"
#include "game/ui/ClickTarget.h"

class UserData;

class TopPanel : public engine::Component, public IClickTarget {
public:
    // Local y of the options panel: out of view until first opened, open, and closed (then hidden by
    // its opacity).
    static constexpr float kRestY = 683.0f;
    static constexpr float kOpenY = 155.0f;
    static constexpr float kClosedY = 371.0f;
    static constexpr float kTurnSeconds = 1.0f;
    static constexpr float kMoveSeconds = 1.0f;
    static constexpr float kFadeSeconds = 0.2f;

    TopPanel();

    engine::Ref<engine::UiText> level;
    engine::Ref<engine::GameObject> Options;
    bool isAnimation = false;
    bool isShow = false;
    engine::Ref<engine::CanvasGroup> optionsCanvas;
    engine::Ref<engine::UiImage> sound;
    engine::Ref<engine::GameObject> settingButton;
    std::string soundoff;  // sprite resource paths
    std::string soundon;
    UserData* _userData = nullptr;
    // The music switch, beside the sound switch: its icon and the icon's two pictures.
    engine::Ref<engine::UiImage> music;
    std::string musicoff;
    std::string musicon;

    void init();
    void UserData_OnChangeLevel();
    void onClickOptions();
    void onClickSound();
    void soundCheck();
    void onClickMusic();
    void musicCheck();

    [[nodiscard]] std::function<void()> clickHandler(std::string_view name) override { return handlers_.find(name); }

    // Fields: "level", "Options", "optionsCanvas", "sound", "settingButton", "soundoff", "soundon",
    // "music", "musicoff", "musicon".
    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;

private:
    // Whether a tapped user-interface object is the options panel, the settings button or inside one.
    [[nodiscard]] bool isPanelOrButton(const engine::GameObject* hit) const;
    [[nodiscard]] Delegate<> levelListener() { return Delegate<>::make<&TopPanel::UserData_OnChangeLevel>(this); }
    void setOptionsY(float y);

    ClickHandlers handlers_;
};
