/*
 * Runs the in-level display: fades its canvas group, writes the two counters and animates the
 * counts that rise. The board overload of UpdateUI reduces a board to four numbers and hands them
 * to the four-argument overload, which compares them with the values shown last and calls pulse
 * and flash. Those values start at -1, so a first update sets a baseline without animating. awake
 * has to run before the first flash, because it stores the colour a flash returns to.
 */
#include "game/level/UIManager.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/FieldReader.h"
#include "game/level/Board.h"

void UIManager::awake() {
    if (const engine::UiText* text = lostText.get()) lostColor_ = text->color;
}

void UIManager::HideAll() {
    // The fade is stopped first, or its next step would write over the zero.
    engine().tweens().kill(fade_);
    if (engine::CanvasGroup* group = canvasGroup.get()) group->alpha = 0.0f;
}

void UIManager::ShowAll() {
    engine::Ref<engine::CanvasGroup> group = canvasGroup;
    if (!group) return;
    // An earlier fade must not write alpha alongside the new one, which starts from the alpha the
    // group has now.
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
    if (!board.currentLevel) {
        UpdateUI(board.countPosadka, 0, board.countDeath, 0);
        return;
    }
    // A level that starts 7 airplanes and needs 5 landed allows 7 - 5 = 2 losses, so one loss
    // reads "1/2".
    UpdateUI(board.countPosadka, board.currentLevel->count_complete, board.countDeath,
             board.currentLevel->count_start - board.currentLevel->count_complete);
}

void UIManager::UpdateUI(std::int32_t landings, std::int32_t needed) {
    if (engine::UiText* text = planeText.get()) {
        text->text = std::to_string(landings) + "/" + std::to_string(needed);
        // Going from 2 to 3 pulses; 3 to 0, or a first update from -1, does not.
        if (shownLandings_ >= 0 && landings > shownLandings_) pulse(*text);
    }
    shownLandings_ = landings;
    if (engine::UiText* text = lostText.get()) text->text = "0";
    // A baseline of 0 rather than -1 lets the first loss in play, 0 to 1, animate.
    shownLost_ = 0;
}

void UIManager::UpdateUI(std::int32_t landings, std::int32_t needed, std::int32_t lost, std::int32_t allowed) {
    if (engine::UiText* text = planeText.get()) {
        text->text = std::to_string(landings) + "/" + std::to_string(needed);
        if (shownLandings_ >= 0 && landings > shownLandings_) pulse(*text);
    }
    shownLandings_ = landings;
    if (engine::UiText* text = lostText.get()) {
        text->text = std::to_string(lost) + "/" + std::to_string(allowed);
        if (shownLost_ >= 0 && lost > shownLost_) {
            pulse(*text);
            flash(*text);
        }
    }
    shownLost_ = lost;
}

void UIManager::pulse(engine::UiText& text) {
    engine::Ref<engine::GameObject> target = &text.gameObject();
    engine::TweenService& tweens = engine().tweens();
    tweens.killTarget(target->objectId());
    // A pulse cut short leaves the label partly enlarged; without this reset the new tween would
    // take that size as its start and return to it.
    target->transform().setLocalScale(engine::Vec3::one());
    const float s = kPulseScale;
    // Two yoyo loops take the scale from 1 to 1.35 and back, 0.15 seconds each way.
    tweens
        .to([target] { return target ? target->transform().localScale() : engine::Vec3::one(); },
            [target](const engine::Vec3& v) {
                if (target) target->transform().setLocalScale(v);
            },
            engine::Vec3{s, s, 1.0f}, kPulseSeconds)
        .setLoops(2, engine::LoopType::Yoyo)
        .setTarget(target->objectId())
        .setIgnoreTimeScale(true)
        .onComplete([target] {
            if (target) target->transform().setLocalScale(engine::Vec3::one());
        });
}

void UIManager::flash(engine::UiText& text) {
    engine::Ref<engine::UiText> shown = &text;
    // Copied so that the tween does not depend on this component still being there.
    const engine::Color rest = lostColor_;
    // Keyed on the component, so a new loss restarts the flash without stopping the pulse.
    engine().tweens().killTarget(shown.id());
    text.color = kLossColor;
    engine()
        .tweens()
        .to([] { return 0.0f; },
            [shown, rest](float t) {
                engine::UiText* label = shown.get();
                if (!label) return;
                const engine::Color& from = kLossColor;
                // With the quadratic ease-in, t is 0.25 at half time, so the label is still three
                // quarters loss colour.
                label->color = {engine::lerp(from.r, rest.r, t), engine::lerp(from.g, rest.g, t),
                                engine::lerp(from.b, rest.b, t), engine::lerp(from.a, rest.a, t)};
            },
            1.0f, kFlashSeconds)
        .setEase(engine::Ease::InQuad)
        .setTarget(shown.id())
        .setIgnoreTimeScale(true);
}

void UIManager::readFields(engine::FieldReader& reader) {
    reader.read("canvasGroup", canvasGroup);
    reader.read("planeText", planeText);
    reader.read("lostText", lostText);
}
