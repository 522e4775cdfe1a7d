/*
 * Puts the number of the level held in the profile into the message and closes the window on its
 * button; the profile itself isn't changed here.
 */
#include "game/ui/LevelNotLoadedPanel.h"

#include <optional>
#include <string>

#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "game/core/GameManager.h"
#include "game/data/LocalizationManager.h"
#include "game/data/UserData.h"

KESTREL_REGISTER_COMPONENT(LevelNotLoadedPanel)

LevelNotLoadedPanel::LevelNotLoadedPanel() {
    addClickHandler("onClickNext", [this] { onClickNext(); });
}

void LevelNotLoadedPanel::init(const WindowParams& prms) {
    BaseWindow::init(prms);
    // The profile still holds the level that failed: it moves on only when this window has closed.
    GameManager& hub = GameManager::Instance();
    engine::UiText* text = textMessage.get();
    // Without a label or a profile, the text from the template stays.
    if (!text || !hub.userData) return;
    const std::string level = std::to_string(hub.userData->level);
    // The English sentence serves both when there is no localization manager and when getText()
    // returns nothing; for level 12 it reads "Level 12 could not be loaded."
    const std::optional<std::string> localised =
        hub.localization ? hub.localization->getText(kMessageTextId, level) : std::nullopt;
    text->text = localised ? *localised : "Level " + level + " could not be loaded.";
}

void LevelNotLoadedPanel::onClickNext() {
    if (_isDeactiveted) return;
    OnDeactivated(false);
}

void LevelNotLoadedPanel::readFields(engine::FieldReader& reader) {
    BaseWindow::readFields(reader);
    reader.read("textMessage", textMessage);
}
