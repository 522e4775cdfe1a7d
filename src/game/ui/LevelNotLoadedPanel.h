#pragma once
// The window shown instead of play when the player's level cannot be built ("LevelNotLoaded"): its
// definition is refused, its scenery or an airplane cannot be made, or a scene reference is missing. It
// says which level could not be loaded and offers the way on; its close moves the player past that level
// (the level flow controller listens to onHide and sets up the next level, or the no-more-levels window
// after the last).
//
// Template fields: "textMessage" (UiText, localised with the level number for "{1}"). Button handler:
// "onClickNext".

#include "engine/ui/UiGraphic.h"
#include "game/ui/BaseWindow.h"

class LevelNotLoadedPanel : public BaseWindow {
public:
    static constexpr const char* kMessageTextId = "level_not_loaded_text";

    LevelNotLoadedPanel();

    engine::Ref<engine::UiText> textMessage;

    void init(const WindowParams& prms) override;
    void onClickNext();

    void readFields(engine::FieldReader& reader) override;
};
