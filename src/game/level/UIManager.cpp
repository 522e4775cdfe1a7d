#include "game/level/UIManager.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"
#include "game/level/Board.h"

void UIManager::HideAll() {
    engine().tweens().kill(fade_);
    if (engine::CanvasGroup* group = canvasGroup.get()) group->alpha = 0.0f;
}

void UIManager::ShowAll() {
    engine::Ref<engine::CanvasGroup> group = canvasGroup;
    if (!group) return;
    engine().tweens().kill(fade_);
    // Real time, like the windows: a paused game still shows its display.
    fade_ = engine()
                .tweens()
                .to([group] { return group ? group->alpha : 1.0f; },
                    [group](float a) {
                        if (group) group->alpha = a;
                    },
                    1.0f, kShowSeconds)
                .setTarget(group->gameObject().objectId())
                .setIgnoreTimeScale(true);
}

void UIManager::UpdateUI(const Board& board) {
    UpdateUI(board.countPosadka, board.currentLevel ? board.currentLevel->count_complete : 0);
}

void UIManager::UpdateUI(std::int32_t landings, std::int32_t needed) {
    if (engine::UiText* text = planeText.get()) text->text = std::to_string(landings) + "/" + std::to_string(needed);
}

void UIManager::readFields(engine::FieldReader& reader) {
    reader.read("canvasGroup", canvasGroup);
    reader.read("planeText", planeText);
}
