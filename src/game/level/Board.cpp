#include "game/level/Board.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "engine/scene/ComponentRegistration.h"
#include "engine/scene/FieldReader.h"
#include "game/ads/AdManager.h"
#include "game/analytics/AnalyticsEvents.h"
#include "game/analytics/AnalyticsParametr.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/core/BoardEvent.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/data/DatabaseManager.h"
#include "game/data/UserData.h"
#include "game/flight/Airplane.h"
#include "game/flight/CheckBoxCollider.h"
#include "game/flight/LandingRoll.h"
#include "game/flight/PathMover.h"
#include "game/level/FactoryBlock.h"
#include "game/level/FactoryPanel.h"
#include "game/level/TopPanel.h"
#include "game/level/UIManager.h"
#include "game/ui/PopUpManager.h"

KESTREL_REGISTER_COMPONENT(Board)

namespace {

// The sky of a level: its own, or one drawn from `random` past the last of them.
std::string skyboxOf(const std::vector<std::string>& skyboxs, std::int32_t level, std::mt19937& random) {
    const std::size_t n = skyboxs.size();
    if (n == 0) return {};
    if (level >= 1 && n >= static_cast<std::size_t>(level)) return skyboxs[static_cast<std::size_t>(level - 1)];
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    return skyboxs[pick(random)];
}
}  // namespace

Board::Board() {
    airplanes.reserve(32);
}

std::string Board::sceneryPath(std::int32_t level) {
    return std::string(kSceneryPrefix) + std::to_string(level) + kScenerySuffix;
}

void Board::seedRandom(std::uint32_t seed) {
    random_.seed(seed);
    if (FactoryBlock* factory = factoryBlock.get()) factory->seed(seed ^ 0x9e3779b9u);
    // An airplane announced before the seed was given (the first one, behind the start window) is drawn
    // again from the seeded draws.
    if (nextEntry) {
        nextEntry = getRandomPosition();
        showEntryMarker(*nextEntry);
    }
}

std::int32_t Board::profileLevel() const {
    const UserData* profile = GameManager::Instance().userData;
    return profile ? profile->level : 1;
}

void Board::awake() {
    if (engine::GameObject* host = engine().find(PopUpManager::kObjectName)) {
        popUpManager = host->getComponent<PopUpManager>();
    }
    if (!popUpManager) engine::log::error("Board: no PopUpManager on the object \"PopUpManager\"; no window can open");

    EventDispatcher& bus = GameManager::Instance()._GlobalEventDispatcher;
    bus.addEventListener<&Board::onPause>(BoardEvent::BOARD_PAUSE, this);
    bus.addEventListener<&Board::onRemovePause>(BoardEvent::BOARD_REMOVE_PAUSE, this);
    bus.addEventListener<&Board::onContinue>(GameEvents::CONTINUE, this);
    bus.addEventListener<&Board::onNoThanks>(GameEvents::ONNOTHNAKS, this);
    bus.addEventListener<&Board::onPlaneCrash>(GameEvents::PLANE_CRASH, this);
    bus.addEventListener<&Board::onHeroDie>(GameEvents::HERO_DIE, this);
    bus.addEventListener<&Board::onNextStage>(GameEvents::NEXT_STAGE, this);
    bus.addEventListener<&Board::LoadNextLevel>(GameEvents::LOADNEXTLEVEL, this);

    if (UIManager* display = uiManager.get()) display->HideAll();

    if (AdManager* ads = GameManager::Instance().adManager) {
        ads->LoadBanner();
        ads->preLoadAd();
    }
}

void Board::start() {
    setupLevel();
}

// ---- set-up ----

void Board::setupLevel() {
    if (TopPanel* bar = topPanel.get()) bar->init();
    ResetLevel();
    loadLevelBack();
    if (GameManager::Instance().checkMaxLevel()) {
        openWindow(FactoryPanel::NO_MORE_LEVELS);
        return;
    }
    // A level that cannot be built is told to the player now: its start window would never lead to play.
    if (!sceneryProblem_.empty()) {
        levelNotLoaded(sceneryProblem_);
        return;
    }
    if (const Config* config = GameManager::Instance().config; !config || !config->checkLevel()) {
        levelNotLoaded(definitionProblem());
        return;
    }
    showStartCounter();
    // The sky is set when play starts; the renderer gets it ready behind the start window. A copy of the
    // generator foresees a drawn sky without taking a number from the level's own sequence.
    std::mt19937 foresight = random_;
    engine().setNextSky(skyboxOf(skyboxs, profileLevel(), foresight));
    PopUpManager* windows = popUpManager.get();
    if (!windows) return;
    BaseWindow* window = nullptr;
    try {
        window = windows->show(FactoryPanel::START_LEVEL_PANEL);
    } catch (const std::out_of_range&) {
        return;  // logged by the manager
    }
    if (window) {
        window->addOnHide(Delegate<>::make<&Board::Panel_onHide>(this));
        announceFirstAirplane();
    }
}

void Board::announceFirstAirplane() {
    // The wave's first airplane comes the moment the start window has closed: its marker shows from the
    // window's opening, drawn from the sides of the level about to be played.
    const Config* config = GameManager::Instance().config;
    const std::optional<RootLevel> next = config ? config->loadLevel(profileLevel()) : std::nullopt;
    if (!next) return;
    startSides_ = next->direction;
    announceNextAirplane();
}

void Board::showStartCounter() {
    UIManager* display = uiManager.get();
    if (!display) return;
    // The display still shows the last level's count behind the start window; it reads 0/N from the
    // moment the window opens. The definition is only peeked at here: play loads it as before.
    std::int32_t needed = 0;
    std::int32_t allowed = 0;
    if (currentLevel) {
        needed = currentLevel->count_complete;
        allowed = currentLevel->count_start - needed;
    } else if (const Config* config = GameManager::Instance().config) {
        if (std::optional<RootLevel> next = config->loadLevel(profileLevel())) {
            needed = next->count_complete;
            allowed = next->count_start - needed;
        }
    }
    display->UpdateUI(countPosadka, needed, countDeath, allowed);
}

void Board::ResetLevel() {
    countDeath = 0;
    countPosadka = 0;
    countSpawned = 0;
    countLost = 0;
    engine().tweens().kill(delayAirplaneCreate);
    delayAirplaneCreate = {};
    forgetAnnouncement();
    // A replay or a new level must not be switched to PLAY by the previous start's pending call.
    engine().tweens().kill(delayPlay_);
    delayPlay_ = {};
    clearAirplans();
}

void Board::clearAirplans() {
    for (const engine::Ref<engine::GameObject>& plane : airplanes) {
        engine::GameObject* object = plane.get();
        if (!object) continue;
        // An airplane on its landing approach has landed: it goes with its roll along the runway.
        if (const Airplane* a = object->getComponentInChildren<Airplane>(true); a && a->isIdemNaPosadky)
            LandingRoll::play(*object);
        engine().destroy(object);
    }
    airplanes.clear();
}

void Board::DesTroyBlock() {
    engine::GameObject* root = rootLevelBoard.get();
    if (!root) return;
    for (std::size_t i = root->childCount(); i-- > 0;) engine().destroy(root->child(i));
}

void Board::loadLevelBack() {
    sceneryProblem_.clear();
    const std::int32_t level = profileLevel();
    DesTroyBlock();
    engine::GameObject* root = rootLevelBoard.get();
    if (!root) {
        sceneryProblem_ = "'rootLevelBoard' is not set, so the level scenery has nowhere to go";
        return;
    }
    const std::string path = sceneryPath(level);
    // Past the last level there is no scenery and none is needed: the flow goes on to "NoMoreLevels"
    // over an empty field. Before that, a level without scenery is one that cannot be built.
    if (!engine().resources().exists(path)) {
        engine::log::info("Board: no scenery " + path + "; the field stays empty");
        sceneryProblem_ = "there is no scenery " + path;
        return;
    }
    engine::GameObject* scenery = engine().instantiate(path, root);
    if (!scenery) {
        sceneryProblem_ = "the scenery " + path + " cannot be built";
        return;
    }
    std::vector<CheckBoxCollider*> watchers;
    scenery->getComponentsInChildren(watchers, true);
    for (CheckBoxCollider* watcher : watchers) {
        if (!watcher->board) watcher->board = this;
    }
}

std::string Board::getSkybox(std::int32_t level) {
    return skyboxOf(skyboxs, level, random_);
}

// ---- play ----

void Board::Panel_onHide() {
    startPlay();
}

bool Board::startPlay() {
    if (!createStage()) {
        levelNotLoaded(stageProblem_);
        return false;
    }
    if (UIManager* display = uiManager.get()) display->ShowAll();
    engine().tweens().kill(delayPlay_);
    engine::Ref<Board> self = this;
    delayPlay_ = engine().tweens().delayedCall(kPlayDelaySeconds, [self] {
        if (Board* board = self.get()) board->levelStatus = LevelStatus::PLAY;
    });
    if (paused_) engine().tweens().pause(delayPlay_);
    return true;
}

bool Board::createStage() {
    stageProblem_.clear();
    const std::int32_t level = profileLevel();
    Config* config = GameManager::Instance().config;
    if (!config || !config->checkLevel()) {
        stageProblem_ = definitionProblem();
        return false;
    }
    engine().setSky(getSkybox(level));
    const bool starting = !currentLevel;
    if (starting) {
        currentLevel = config->loadLevel(level);
        if (!currentLevel) {
            stageProblem_ = definitionProblem();
            return false;
        }
    }
    // The level starts only once its first airplane is on its way.
    if (std::string problem = spawnAirplane(); !problem.empty()) {
        stageProblem_ = std::move(problem);
        return false;
    }
    if (starting) {
        addCounter(AnalyticsParametr::TotalLevelSeen);
        logLevelEvent(AnalyticsEvents::LevelStart);
    }
    scheduleNextAirplane();
    if (UIManager* display = uiManager.get()) display->UpdateUI(*this);
    levelStatus = LevelStatus::PLAY;
    return true;
}

std::string Board::definitionProblem() const {
    return "its definition " + Config::levelPath(profileLevel()) + " is missing or cannot be played";
}

float Board::uniform(float low, float high) {
    // The closed interval: the upper end is reachable too.
    std::uniform_real_distribution<float> draw(low, std::nextafter(high, high + 1.0f));
    return draw(random_);
}

FlyCoord Board::getRandomPosition() {
    int side = 0;
    const std::vector<std::int32_t>* sides = currentLevel ? &currentLevel->direction : &startSides_;
    if (sides && !sides->empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, sides->size() - 1);
        side = (*sides)[pick(random_)];
    } else {
        std::uniform_int_distribution<int> pick(1, 4);
        side = pick(random_);
    }
    FlyCoord coord{};
    switch (side) {
        case 1:
        case 3: {
            const float z = uniform(kEntryBottomZ, kEntryTopZ);
            coord.from = {side == 1 ? -kEntrySideX : kEntrySideX, 0.0f, z};
            coord.to = {side == 1 ? kAimSideX : -kAimSideX, 0.0f,
                        z >= 0.0f ? uniform(-kAimSpanZ, 0.0f) : uniform(0.0f, kAimSpanZ)};
            break;
        }
        case 2:
        case 4: {
            const float x = uniform(-kEntrySpanX, kEntrySpanX);
            coord.from = {x, 0.0f, side == 2 ? kEntryBottomZ : kEntryTopZ};
            coord.to = {x >= 0.0f ? uniform(-kAimSpanX, 0.0f) : uniform(0.0f, kAimSpanX), 0.0f,
                        side == 2 ? kAimEndZ : -kAimEndZ};
            break;
        }
        default:
            engine::log::warning("Board: side " + std::to_string(side) +
                                 " is not 1 to 4; airplane placed at the origin");
            break;
    }
    return coord;
}

void Board::createAirplane() {
    delayAirplaneCreate = {};
    // A wave that cannot go on could never be won: the level counts as one that cannot be built.
    if (std::string problem = spawnAirplane(); !problem.empty()) {
        levelNotLoaded(problem);
        return;
    }
    scheduleNextAirplane();
}

std::string Board::spawnAirplane() {
    FactoryBlock* factory = factoryBlock.get();
    if (!factory) return "'factoryBlock' is not set, so no airplane can come";
    engine::GameObject* plane = factory->createEnemy();
    if (!plane) return "the airplane factory gave no airplane";
    airplanes.push_back(plane);
    ++countSpawned;
    // An announced airplane comes where its marker stood.
    const FlyCoord coord = nextEntry ? *nextEntry : getRandomPosition();
    forgetAnnouncement();
    plane->setParent(rootForAirplane.get());
    currentAirplane = plane->getComponentInChildren<Airplane>(true);
    PathMover* mover = currentAirplane ? currentAirplane->airplane.get() : nullptr;
    if (!mover) return "the airplane '" + plane->name() + "' has no Airplane with its PathMover";
    mover->transform().setPosition(coord.from);
    mover->fly(coord.to);
    return {};
}

void Board::scheduleNextAirplane() {
    if (currentLevel && static_cast<std::int32_t>(airplanes.size()) < currentLevel->count_start) {
        engine::Ref<Board> self = this;
        const float interval = static_cast<float>(currentLevel->time_spawn);
        delayAirplaneCreate = engine().tweens().delayedCall(interval, [self] {
            if (Board* board = self.get()) board->createAirplane();
        });
        engine().tweens().kill(delayAnnounce_);
        delayAnnounce_ = engine().tweens().delayedCall(std::max(0.0f, interval - kAnnounceSeconds), [self] {
            if (Board* board = self.get()) board->announceNextAirplane();
        });
        // A wave scheduled during a pause waits with the rest.
        if (paused_) {
            engine().tweens().pause(delayAirplaneCreate);
            engine().tweens().pause(delayAnnounce_);
        }
    }
}

void Board::announceNextAirplane() {
    delayAnnounce_ = {};
    nextEntry = getRandomPosition();
    showEntryMarker(*nextEntry);
}

void Board::showEntryMarker(const FlyCoord& entry) {
    if (!entryMarker_ && !markerMissing_) {
        if (engine().resources().exists(kEntryMarkerPath))
            entryMarker_ = engine().instantiate(kEntryMarkerPath, &gameObject());
        if (!entryMarker_) {
            // The announcement is a help, not a rule: play goes on without it.
            markerMissing_ = true;
            engine::log::warning(std::string("Board: no marker ") + kEntryMarkerPath + "; airplanes come unannounced");
        }
    }
    engine::GameObject* marker = entryMarker_.get();
    if (!marker) return;
    engine::Vec3 way = entry.to - entry.from;
    way.y = 0.0f;
    way = way.sqrMagnitude() > 1e-6f ? way.normalized() : engine::Vec3::forward();
    marker->transform().setPosition(entry.from + way * kMarkerInset);
    marker->transform().setRotation(engine::Quat::lookRotation(way, engine::Vec3::up()));
    marker->transform().setLocalScale(engine::Vec3::one());
    marker->setActive(true);
    engine().tweens().killTarget(marker->objectId());
    engine::Ref<engine::GameObject> ref = marker;
    engine()
        .tweens()
        .to([ref] { return ref ? ref->transform().localScale() : engine::Vec3::one(); },
            [ref](const engine::Vec3& v) {
                if (ref) ref->transform().setLocalScale(v);
            },
            engine::Vec3::one() * kMarkerPulseScale, kMarkerPulseSeconds)
        .setEase(engine::Ease::InOutSine)
        .setLoops(-1, engine::LoopType::Yoyo)
        .setIgnoreTimeScale(true)
        .setTarget(marker->objectId());
}

void Board::hideEntryMarker() {
    engine::GameObject* marker = entryMarker_.get();
    if (!marker) return;
    engine().tweens().killTarget(marker->objectId());
    marker->setActive(false);
}

void Board::forgetAnnouncement() {
    engine().tweens().kill(delayAnnounce_);
    delayAnnounce_ = {};
    nextEntry.reset();
    hideEntryMarker();
}

void Board::stopWave() {
    clearAirplans();
    engine().tweens().kill(delayAirplaneCreate);
    delayAirplaneCreate = {};
    forgetAnnouncement();
    engine().tweens().kill(delayPlay_);
    delayPlay_ = {};
}

// ---- results ----

void Board::onHeroDie() {
    ++countPosadka;
    checkWinLevel();
    if (UIManager* display = uiManager.get()) display->UpdateUI(*this);
}

void Board::checkWinLevel() {
    if (currentLevel && countPosadka >= currentLevel->count_complete) winLevel();
}

void Board::winLevel() {
    if (levelStatus != LevelStatus::PLAY) return;
    addCounter(AnalyticsParametr::TotalLevelWon);
    logLevelEvent(AnalyticsEvents::LevelWin);
    levelStatus = LevelStatus::WIN;
    stopWave();
    nextLevel();
    openWindow(FactoryPanel::AREA_COMPLETE);
}

void Board::nextLevel() {
    GameManager& hub = GameManager::Instance();
    if (hub.userData) hub.userData->nextLevel();
    if (hub.database) hub.database->SaveUserData(false, {}, {});
}

void Board::onPlaneCrash() {
    ++countDeath;
    ++countLost;
    Levelfail();
}

void Board::Levelfail() {
    // Every loss comes through here: the display shows it at once, whether or not the level is lost.
    if (UIManager* display = uiManager.get()) display->UpdateUI(*this);
    if (levelStatus != LevelStatus::PLAY) return;
    if (!currentLevel || countDeath <= currentLevel->count_start - currentLevel->count_complete) return;
    levelStatus = LevelStatus::LOOSE;
    stopWave();
    logLevelEvent(AnalyticsEvents::LevelFailed);
    openWindow(FactoryPanel::LOOSE_LEVEL);
}

void Board::onContinue() {
    addCounter(AnalyticsParametr::TotalLevelSeen);
    logLevelEvent(AnalyticsEvents::LevelContinue);
    countDeath = 0;
    stopWave();
    if (startPlay()) levelStatus = LevelStatus::PLAY;
}

void Board::onNoThanks() {
    logLevelEvent(AnalyticsEvents::LevelReplay);
    currentLevel.reset();
    clearAirplans();
    ResetLevel();
    setupLevel();
}

void Board::onNextStage() {
    GameManager& hub = GameManager::Instance();
    const std::int32_t level = profileLevel();
    const ReffererInfo* referrer = hub.userData ? hub.userData->reffererInfo.get() : nullptr;
    if (referrer && referrer->isOfferwall() && (level - 1) % 10 == 0) {
        openWindow(hub.checkMaxLevel() ? FactoryPanel::OFFER_NO_MORE_LEVELS : FactoryPanel::OFFER_MORE_LEVELS);
        return;
    }
    LoadNextLevel();
}

void Board::LoadNextLevel() {
    if (GameManager::Instance().checkMaxLevel()) {
        openWindow(FactoryPanel::NO_MORE_LEVELS);
        return;
    }
    currentLevel.reset();
    setupLevel();
}

void Board::levelNotLoaded(const std::string& problem) {
    engine::log::error("Board: level " + std::to_string(profileLevel()) + " cannot be played: " + problem +
                       "; the player is offered the way past it");
    stopWave();
    currentLevel.reset();
    levelStatus = LevelStatus::LOAD;
    if (UIManager* display = uiManager.get()) display->HideAll();
    BaseWindow* window = nullptr;
    if (PopUpManager* windows = popUpManager.get()) {
        try {
            window = windows->show(FactoryPanel::LEVEL_NOT_LOADED);
        } catch (const std::out_of_range&) {
            // logged by the manager
        }
    }
    if (window) {
        window->addOnHide(Delegate<>::make<&Board::LevelNotLoaded_onHide>(this));
    } else {
        // Nothing can tell the player; going on at once beats a field that never ends.
        LevelNotLoaded_onHide();
    }
}

void Board::LevelNotLoaded_onHide() {
    // The way past a level that cannot be built: the profile moves on and is saved as after a win, but
    // no win is counted or logged.
    nextLevel();
    LoadNextLevel();
}

std::vector<engine::TweenHandle> Board::timers() const {
    return {delayAirplaneCreate, delayAnnounce_, delayPlay_};
}

void Board::onPause() {
    if (paused_) return;
    paused_ = true;
    statusBeforePause_ = levelStatus;
    levelStatus = LevelStatus::PAUSE;
    timeScaleBeforePause_ = engine().time().timeScale;
    engine().setTimeScale(0.0f);
    for (const engine::TweenHandle& timer : timers()) engine().tweens().pause(timer);
}

void Board::onRemovePause() {
    if (!paused_) {
        levelStatus = LevelStatus::PLAY;
        return;
    }
    paused_ = false;
    // A level that was won, lost or not yet started stays so: the pause only held it.
    if (levelStatus == LevelStatus::PAUSE) levelStatus = statusBeforePause_;
    engine().setTimeScale(timeScaleBeforePause_);
    for (const engine::TweenHandle& timer : timers()) engine().tweens().play(timer);
}

void Board::onDestroy() {
    // Game time is the engine's: a scene left under the pause must not leave the next one frozen.
    if (paused_) engine().setTimeScale(timeScaleBeforePause_);
    paused_ = false;
}

// ---- helpers ----

void Board::openWindow(const char* name) {
    PopUpManager* windows = popUpManager.get();
    if (!windows) return;
    try {
        windows->show(name);
    } catch (const std::out_of_range&) {
        // The manager has logged the missing template; play must not stop over a window.
    }
}

void Board::logLevelEvent(const char* name) const {
    FirebaseAnalyticsManager::LogEvent(
        name, {platform::AnalyticsParam::integer(AnalyticsParams::ParameterLevel, profileLevel())});
}

void Board::addCounter(const char* name) const {
    const UserData* profile = GameManager::Instance().userData;
    if (profile && profile->reffererInfo) profile->reffererInfo->AddParametr(name);
}

void Board::readFields(engine::FieldReader& reader) {
    reader.read("factoryBlock", factoryBlock);
    reader.read("uiManager", uiManager);
    reader.read("topPanel", topPanel);
    reader.read("skyboxs", skyboxs);
    reader.read("rootForAirplane", rootForAirplane);
    reader.read("rootLevelBoard", rootLevelBoard);
}
