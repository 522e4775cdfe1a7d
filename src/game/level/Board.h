#pragma once
// The level flow controller of the main scene: sets a level up (scenery, level-start window), starts play
// when that window closes, spawns the airplanes, counts landings and crashes from the bus, decides win
// and loss, advances and saves the player's level on a win, and follows the player's choices in the
// result windows (continue after a rewarded ad, replay, next level).
//
// Scene fields: "factoryBlock", "uiManager", "topPanel", "skyboxs" (sky resource paths),
// "rootForAirplane", "rootLevelBoard". The window manager is found on the object "PopUpManager".
//
// The level scenery is a stored object placed under rootLevelBoard; it cannot name the board in its own
// file, so every CheckBoxCollider in it whose "board" is empty is pointed at this controller when the
// scenery is placed.
//
// A level that cannot be built (its definition is missing or refused, its scenery or an airplane cannot
// be made, a scene reference is missing) never leaves an empty field: one error line is logged, the wave
// stops and the window "LevelNotLoaded" opens; its close advances and saves the profile's level and sets
// up the next level (or opens "NoMoreLevels" after the last).
//
// The bus listeners are never removed: they hold the controller weakly and die with the main scene.
//
// Airplanes come in on four entry lines drawn where an airplane is seen at once at 540x960: the top line
// lies below the top bar (which hides z above 22.5), the bottom one above the banner (which hides z below
// -22.25), and the side lines span the height between them. Every airplane but the first of a wave is
// announced: kAnnounceSeconds before it comes (or at once when the interval is shorter), its entry is
// drawn and a pulsing marker ("prefabs/Airplanes/EntryMarker", placed under the controller) shows the edge
// point and the way it will fly in; the airplane then enters exactly there.
//
// BoardEvent::BOARD_PAUSE (the exit dialog opens) stands the level still: game time stops (airplanes,
// crashes, the field's animations) and the controller's delayed calls wait; BOARD_REMOVE_PAUSE lets it
// go on where it stood and gives back the state the level had before the pause.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenService.h"
#include "game/core/GameEvent.h"
#include "game/flight/ILevelLossCounter.h"
#include "game/level/Config.h"
#include "game/level/FlyCoord.h"
#include "game/level/LevelStatus.h"

class Airplane;
class FactoryBlock;
class PopUpManager;
class TopPanel;
class UIManager;

class Board : public engine::Component, public ILevelLossCounter {
public:
    static constexpr float kPlayDelaySeconds = 1.0f;
    static constexpr const char* kSceneryPrefix = "prefabs/Levels/Level";
    static constexpr const char* kScenerySuffix = "_new";
    static constexpr float kEntrySideX = 14.0f;
    static constexpr float kEntryTopZ = 20.5f;
    static constexpr float kEntryBottomZ = -20.5f;
    static constexpr float kEntrySpanX = 12.0f;
    static constexpr float kAnnounceSeconds = 2.0f;
    static constexpr const char* kEntryMarkerPath = "prefabs/Airplanes/EntryMarker";
    // The marker stands this far inside the field from the entry point, along the way the airplane flies.
    static constexpr float kMarkerInset = 1.2f;
    static constexpr float kMarkerPulseScale = 1.25f;
    static constexpr float kMarkerPulseSeconds = 0.35f;

    Board();

    engine::Ref<FactoryBlock> factoryBlock;
    engine::Ref<PopUpManager> popUpManager;
    LevelStatus levelStatus = LevelStatus::LOAD;
    engine::Ref<UIManager> uiManager;
    std::optional<RootLevel> currentLevel;
    engine::Ref<TopPanel> topPanel;
    std::vector<std::string> skyboxs;
    engine::Ref<Airplane> currentAirplane;
    engine::Ref<engine::GameObject> rootForAirplane;
    engine::Ref<engine::GameObject> rootLevelBoard;
    std::int32_t countDeath = 0;
    std::int32_t countPosadka = 0;
    // The whole level's tally for the level-complete window: airplanes that came and airplanes lost,
    // over every wave of the level (a continue keeps them; a new start of the level clears them).
    std::int32_t countSpawned = 0;
    std::int32_t countLost = 0;
    std::vector<engine::Ref<engine::GameObject>> airplanes;
    engine::TweenHandle delayAirplaneCreate;
    // The entry drawn for the next airplane when it was announced; it enters there.
    std::optional<FlyCoord> nextEntry;

    void setupLevel();
    void ResetLevel();
    void loadLevelBack();
    void DesTroyBlock();
    [[nodiscard]] std::string getSkybox(std::int32_t level);
    void Panel_onHide();
    bool createStage();
    void createAirplane();
    [[nodiscard]] FlyCoord getRandomPosition();
    void checkWinLevel();
    void winLevel();
    void Levelfail() override;
    void clearAirplans();
    void nextLevel();
    // The level cannot be built: logs `problem`, stops the wave and shows "LevelNotLoaded".
    void levelNotLoaded(const std::string& problem);
    // onHide of "LevelNotLoaded": past the level that could not be built.
    void LevelNotLoaded_onHide();

    // ILevelLossCounter: the border watcher counts a lost airplane.
    void addDeath() override {
        ++countDeath;
        ++countLost;
    }

    void onHeroDie();
    void onPlaneCrash();
    void onContinue();
    void onNoThanks();
    void onNextStage();
    void LoadNextLevel();
    void onPause();
    void onRemovePause();

    // Draws the next airplane's entry and shows the marker there (the announcement's delayed call).
    void announceNextAirplane();
    // The announcement's marker, once it has been made; inactive while no airplane is announced.
    [[nodiscard]] engine::GameObject* entryMarker() const { return entryMarker_.get(); }

    // Fixes the spawn draws (sides, points, airplane kinds), for the simulator's --seed and for tests.
    void seedRandom(std::uint32_t seed);

    [[nodiscard]] static std::string sceneryPath(std::int32_t level);

    void readFields(engine::FieldReader& reader) override;

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    [[nodiscard]] std::int32_t profileLevel() const;
    void openWindow(const char* name);
    void showStartCounter();
    void logLevelEvent(const char* name) const;
    void addCounter(const char* name) const;
    void stopWave();
    // Starts play of the level set up (the close of its start window, a continue); false when the level
    // cannot be built, after levelNotLoaded.
    bool startPlay();
    // One airplane on its way; else what kept it from coming.
    [[nodiscard]] std::string spawnAirplane();
    void scheduleNextAirplane();
    [[nodiscard]] std::string definitionProblem() const;
    [[nodiscard]] float uniform(float low, float high);
    void showEntryMarker(const FlyCoord& entry);
    void hideEntryMarker();
    void forgetAnnouncement();
    // The controller's delayed calls, for the pause.
    [[nodiscard]] std::vector<engine::TweenHandle> timers() const;

    std::mt19937 random_{std::random_device{}()};
    engine::TweenHandle delayPlay_;
    engine::TweenHandle delayAnnounce_;
    engine::Ref<engine::GameObject> entryMarker_;
    bool markerMissing_ = false;
    bool paused_ = false;
    LevelStatus statusBeforePause_ = LevelStatus::LOAD;
    float timeScaleBeforePause_ = 1.0f;
    // Why the scenery of the level set up last, or the last createStage(), failed; empty when it did not.
    std::string sceneryProblem_;
    std::string stageProblem_;
};
