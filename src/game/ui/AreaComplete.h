#pragma once
// The level-complete window ("AreaComplete"): the title's letters pop in one after another and the
// particles play; the next button shows an interstitial (with the waiting window on top) and, whether
// or not one could be shown, moves on to the next level with "NextStage".
//
// It also says how the level went: airplanes landed of those that came, airplanes lost, and one to three
// stars (LevelStars), which pop in one after another while the window fades in, so they stand when it
// has appeared and the title's letters follow; the level's best stars are kept in the
// preference store when the window opens. The tally is the scene's Board's; a window opened without a
// Board leaves the template's texts and shows no star.
//
// Template fields: "letters" (objects, in order), "particles" (ParticleEffect objects), "levelNumber"
// (UiText), "landedText", "lostText", "bestText" (UiText), "stars" (UiImage objects, in order), "starOn"
// and "starOff" (sprite paths). Button handler: "onClickNextLevel".

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/ParticleEffect.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiGraphic.h"
#include "game/ui/BaseWindow.h"

class AdManager;
class PopUpManager;

class AreaComplete : public BaseWindow {
public:
    static constexpr float kLetterDelay = 0.1f;
    static constexpr float kLetterSeconds = 0.2f;
    static constexpr float kLetterOvershoot = 5.0f;
    static constexpr float kOvershootStep = 0.1f;
    // The earned stars pop in one after another from the window's activation, within its fade-in.
    static constexpr float kStarStep = 0.1f;
    static constexpr float kStarSeconds = 0.25f;
    static constexpr float kStarOvershoot = 3.0f;
    static constexpr const char* kLandedTextId = "area_complete_landed";
    static constexpr const char* kLostTextId = "area_complete_lost";
    static constexpr const char* kBestTextId = "area_complete_best";

    AreaComplete();

    std::vector<engine::Ref<engine::GameObject>> letters;
    std::vector<engine::Ref<engine::ParticleEffect>> particles;
    AdManager* adManager = nullptr;
    engine::Ref<engine::UiText> levelNumber;
    engine::Ref<BaseWindow> loader;
    engine::Ref<PopUpManager> popUpManager;
    engine::Ref<engine::UiText> landedText;
    engine::Ref<engine::UiText> lostText;
    engine::Ref<engine::UiText> bestText;
    std::vector<engine::Ref<engine::UiImage>> stars;
    std::string starOn;
    std::string starOff;
    // What the window shows: the stars earned and the level's best after this win (0 without a Board).
    int earnedStars = 0;
    int bestStars = 0;

    void init(const WindowParams& prms) override;
    void OnShow() override;
    void OnAnimationInEnd() override;
    void showLetter(engine::GameObject& letter, int i);
    void showStar(engine::GameObject& star, int i);
    void onClickNextLevel();
    void RequestInterstitial_onCloseAd();
    void RequestInterstitial_onErrorAd();
    void removeListenerAd();

    void readFields(engine::FieldReader& reader) override;

private:
    // Fills in the tally, the stars and the best of the level just won.
    void showResult(std::int32_t level);
    [[nodiscard]] std::string localised(const char* id, const std::string& fallback,
                                        const std::vector<std::string>& values) const;
    void continueAfterAd();
    engine::Routine RewardHealthAndTimeToContinue();
};
