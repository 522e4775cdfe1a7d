#include "app/sim/Simulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/sim/Autopilot.h"
#include "app/sim/Pointer.h"
#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "game/ads/GamePlatform.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/data/UserData.h"
#include "game/flight/Airplane.h"
#include "game/flight/FlightComponents.h"
#include "game/level/Board.h"
#include "game/level/FactoryBlock.h"
#include "game/level/FactoryPanel.h"
#include "game/level/LevelComponents.h"
#include "game/sound/SoundComponents.h"
#include "game/ui/ButtonSound.h"
#include "game/ui/Loader.h"
#include "game/ui/LooseLevelPanel.h"
#include "game/ui/PopUpManager.h"
#include "game/ui/StartLevelPanel.h"
#include "game/ui/UiComponents.h"
#include "platform/ads/HouseAdNetwork.h"

namespace sim {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// A tap that did not take (a button's press animation runs about a third of a second) is tried again.
constexpr double kTapRetrySeconds = 3.0;
constexpr double kStartUpLimitSeconds = 20.0;  // wall time

std::filesystem::path defaultResourceDir() {
#ifdef KESTREL_RESOURCE_DIR
    return KESTREL_RESOURCE_DIR;
#else
    return "resources";
#endif
}

std::optional<std::filesystem::path> makeTemporaryDataDir(std::string& failure) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        failure = "no temporary directory: " + ec.message();
        return std::nullopt;
    }
    std::string pattern = (base / "kestrel-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        failure = "could not make a temporary data directory under " + base.string();
        return std::nullopt;
    }
    return std::filesystem::path(pattern);
}

void collectButtons(engine::GameObject& node, std::vector<engine::GameObject*>& out) {
    if (!node.activeInHierarchy()) return;
    if (node.getComponent<ButtonSound>() || node.getComponent<engine::UiButton>()) out.push_back(&node);
    for (const auto& child : node.children()) collectButtons(*child, out);
}

bool isUnder(const engine::GameObject* node, const engine::GameObject* ancestor) {
    for (; node; node = node->parent())
        if (node == ancestor) return true;
    return false;
}

class Run {
public:
    Run(const SimOptions& options, std::filesystem::path dataDir)
        : options_(options),
          engine_(
              engine::EngineOptions{options.resourceDir.empty() ? defaultResourceDir() : options.resourceDir, dataDir}),
          pointer_(engine_),
          autopilot_(engine_, pointer_, options.seed ^ 0x5eedu) {
        report_.dataDir = dataDir.string();
        report_.seed = options.seed;
    }

    RunReport go() {
        if (!bootstrap()) return report_;
        const double limit = kGameSecondsPerLevelLimit * (options_.levels + 1);
        while (!stopped_) {
            if (now_ > limit) {
                fail("the run took more than " + std::to_string(static_cast<int>(limit)) + " game seconds");
                break;
            }
            beforeFrame();
            if (stopped_) break;
            frame();
            observe();
        }
        report_.gameSeconds = now_;
        if (hub()) report_.profileLevelEnd = hub()->userData->level;
        return report_;
    }

private:
    GameManager* hub() const { return GameManager::InstanceIfAlive(); }

    void fail(std::string why) {
        report_.completed = false;
        report_.failure = std::move(why);
        stopped_ = true;
    }
    void stopAt(std::string waitingAt) {
        report_.completed = true;
        report_.waitingAt = std::move(waitingAt);
        stopped_ = true;
    }

    void frame() {
        const auto wallStart = std::chrono::steady_clock::now();
        engine_.tick(kFrame);
        now_ += kFrame;
        // The house-ad network answers from its own thread; on the virtual clock its answers are
        // awaited so that every run with the same seed sees them in the same frame.
        if (ads_ && !options_.realTime) ads_->waitIdle(std::chrono::milliseconds(500));
        if (options_.realTime)
            std::this_thread::sleep_until(wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(kFrame)));
    }

    bool bootstrap() {
        registerFlightComponents(engine_.components());
        registerUiComponents(engine_.components());
        registerSoundComponents(engine_.components());
        registerLevelComponents(engine_.components());

        std::unique_ptr<GamePlatform> platform = makeDesktopPlatform(engine_);
        ads_ = dynamic_cast<platform::HouseAdNetwork*>(platform->adNetwork.get());
        if (ads_) {
            platform::HouseAdConfig config = ads_->config();
            config.seed = options_.seed;
            if (!options_.realTime) {
                // Answers at once, and no banner refresh timer that would keep the network busy for ever.
                config.latencySeconds = 0.0;
                config.initDelaySeconds = 0.0;
                config.bannerRefreshSeconds = 0.0;
            }
            ads_->setConfig(config);
        }
        GamePlatform::install(std::move(platform));

        // Until the start-up scenes exist, the simulator brings the hub up itself, as the preloader will.
        GameManager& manager = GameManager::Instance();
        engine_.dontDestroyOnLoad(manager.gameObject());
        manager.init();
        // The services answer from threads of their own (the analytics backend's check, the ad network's
        // start), in wall time: the virtual clock alone could run past them before they have answered.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(kStartUpLimitSeconds));
        while (!manager.isInit && std::chrono::steady_clock::now() < deadline) {
            frame();
            if (!manager.isInit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!manager.isInit) {
            fail("the service hub did not finish starting");
            return false;
        }
        // How long the threads took to answer is no part of the run: game time starts with the scene.
        now_ = 0.0;
        report_.profileLevelStart = manager.userData->level;
        if (!engine_.loadSceneNow("Main")) {
            fail("the scene \"Main\" could not be loaded");
            return false;
        }
        board_ = engine_.findObjectOfType<Board>();
        if (!board_) {
            fail("the scene \"Main\" has no level flow controller (Board)");
            return false;
        }
        // Before the controller's start hook: the scenery's sky is drawn there already.
        board_->seedRandom(options_.seed);
        if (FactoryBlock* factory = board_->factoryBlock.get()) factory->seed(options_.seed * 2654435761u + 1u);
        if (engine::GameObject* g = engine_.find(PopUpManager::kObjectName)) popUps_ = g->getComponent<PopUpManager>();
        if (!popUps_) {
            fail("the scene \"Main\" has no window manager on \"PopUpManager\"");
            return false;
        }
        crashListener_ = EventDispatcher::EventDelegate::fromCallable(&crashes_, [this](GameEvent&) { ++crashes_; });
        if (options_.trace) {
            autopilot_.trace = [this](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        }
        manager._GlobalEventDispatcher.addEventListener(GameEvents::PLANE_CRASH, crashListener_);
        return true;
    }

    // A full-screen ad on screen is watched until it may be closed (rewarded: until the reward is earned).
    bool watchAd() {
        if (!ads_) return false;
        const std::optional<platform::HousePresentation> shown = ads_->currentPresentation();
        if (!shown) return false;
        const bool done = shown->format == platform::AdFormat::Rewarded ? shown->rewardEarned : shown->canClose;
        if (done)
            ads_->closePresentation();
        else
            ads_->advancePresentation(kFrame);
        return true;
    }

    // The window the game waits at: the manager's current window, faded in, with no spinner over it.
    BaseWindow* waitingWindow() const {
        BaseWindow* w = popUps_ ? popUps_->Current.get() : nullptr;
        if (!w || !w->isVisible || w->_isDeactiveted || !w->gameObject().activeInHierarchy()) return nullptr;
        if (const engine::CanvasGroup* group = w->canvasGroup.get(); group && group->alpha < 0.999f) return nullptr;
        for (const Loader* loader : engine_.findObjectsOfType<Loader>())
            if (loader->isVisible) return nullptr;
        return w;
    }

    engine::GameObject* buttonFor(BaseWindow& window, const std::string& name) const {
        std::vector<engine::GameObject*> buttons;
        collectButtons(window.gameObject(), buttons);
        if (name == FactoryPanel::START_LEVEL_PANEL) {
            if (auto* start = dynamic_cast<StartLevelPanel*>(&window); start && start->ButtonPlay)
                return start->ButtonPlay.get();
        } else if (name == FactoryPanel::LOOSE_LEVEL) {
            auto* lost = dynamic_cast<LooseLevelPanel*>(&window);
            engine::GameObject* cont = lost ? lost->buttonContinue.get() : nullptr;
            if (options_.onLoss == OnLoss::Continue) return cont;
            for (engine::GameObject* b : buttons)
                if (!isUnder(b, cont) && !isUnder(cont, b)) return b;
            return nullptr;
        }
        return buttons.empty() ? nullptr : buttons.front();
    }

    void tap(engine::GameObject& button) {
        std::optional<engine::Vec2> at = Pointer::centreOf(button);
        if (!at) return;
        pointer_.down(*at);
        releaseAt_ = *at;
    }

    void handleWindow(BaseWindow& window) {
        const std::string name = window.gameObject().name();
        const engine::ObjectId id = window.gameObject().objectId();
        const bool known = name == FactoryPanel::START_LEVEL_PANEL || name == FactoryPanel::AREA_COMPLETE ||
                           name == FactoryPanel::LOOSE_LEVEL;
        if (options_.levels == 0 || name == FactoryPanel::NO_MORE_LEVELS || !known) {
            stopAt(name);
            return;
        }
        if (static_cast<int>(report_.levels.size()) >= options_.levels) {
            const bool resultWindow = name == FactoryPanel::AREA_COMPLETE || name == FactoryPanel::LOOSE_LEVEL;
            if (!lastResultWindow_.valid() && resultWindow) {
                lastResultWindow_ = id;
            } else if (!(id == lastResultWindow_)) {
                stopAt(name);
                return;
            }
        }
        if (id == tappedWindow_ && now_ - tappedAt_ < kTapRetrySeconds) return;
        engine::GameObject* button = buttonFor(window, name);
        if (!button) {
            fail("the window \"" + name + "\" has no button to tap");
            return;
        }
        tappedWindow_ = id;
        tappedAt_ = now_;
        tap(*button);
    }

    void beforeFrame() {
        if (releaseAt_) {
            pointer_.up(*releaseAt_);
            releaseAt_.reset();
            return;
        }
        if (watchAd()) return;
        if (BaseWindow* window = waitingWindow()) {
            if (pointer_.held() && !releaseAt_) autopilot_.reset();
            handleWindow(*window);
            return;
        }
        const bool playing = board_ && board_->levelStatus == LevelStatus::PLAY;
        if (playing && lastResultWindow_.valid() && !(popUps_ && popUps_->Current)) {
            // The level goes on after a continue: the game waits for the player's paths now.
            stopAt("Play");
            return;
        }
        if (playing && options_.player == Player::Autopilot) autopilot_.beforeFrame(now_);
    }

    void observe() {
        if (!board_) return;
        const LevelStatus status = board_->levelStatus;
        const std::int32_t deaths = board_->countDeath;
        if (inPlay_) {
            spawned_ = std::max<std::int32_t>(spawned_, static_cast<std::int32_t>(board_->airplanes.size()));
            const std::int32_t newDeaths = deaths - lastDeaths_;
            const std::int32_t newCrashes = crashes_ - lastCrashes_;
            if (newDeaths > newCrashes) lost_ += newDeaths - newCrashes;
            if (options_.trace && (newDeaths > 0 || newCrashes > 0))
                traceAirplanes(newDeaths > newCrashes ? "lost" : "crash");
            if (options_.trace) traceExplosions();
        }
        lastDeaths_ = deaths;
        lastCrashes_ = crashes_;

        if (status == LevelStatus::PLAY && previous_ != LevelStatus::PLAY && previous_ != LevelStatus::PAUSE) {
            inPlay_ = true;
            level_ = hub() ? hub()->userData->level : 0;
            attemptStart_ = now_;
            crashesAtStart_ = crashes_;
            lost_ = 0;
            spawned_ = static_cast<std::int32_t>(board_->airplanes.size());
        } else if (inPlay_ && (status == LevelStatus::WIN || status == LevelStatus::LOOSE)) {
            inPlay_ = false;
            LevelResult r;
            r.level = level_;
            r.win = status == LevelStatus::WIN;
            r.landings = board_->countPosadka;
            r.crashes = crashes_ - crashesAtStart_;
            r.lost = lost_;
            r.spawned = spawned_;
            r.seconds = now_ - attemptStart_;
            report_.levels.push_back(r);
            autopilot_.reset();
        }
        previous_ = status;
    }

    void traceAirplanes(const char* what) {
        std::string line = "t=" + std::to_string(now_) + " " + what + "; airplanes:";
        for (Airplane* plane : engine_.findObjectsOfType<Airplane>()) {
            const engine::Vec3 p = plane->rootObject().transform().position();
            line += " #" + std::to_string(plane->rootObject().objectId().index) + "(" +
                    std::to_string(p.x).substr(0, 5) + "," + std::to_string(p.z).substr(0, 5) + ")";
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    void traceExplosions() {
        for (Airplane* plane : engine_.findObjectsOfType<Airplane>()) {
            const auto* body = plane->getComponent<engine::Rigidbody>();
            const std::uint64_t key = plane->rootObject().objectId().key();
            if (body && !body->isKinematic() && !traced_.count(key)) {
                traced_.insert(key);
                const engine::Vec3 p = plane->rootObject().transform().position();
                std::fprintf(stderr, "t=%f explodes #%u at (%.2f,%.2f)\n", now_, plane->rootObject().objectId().index,
                             p.x, p.z);
            }
        }
    }
    std::set<std::uint64_t> traced_;

    const SimOptions& options_;
    engine::Engine engine_;
    Pointer pointer_;
    Autopilot autopilot_;
    RunReport report_;
    platform::HouseAdNetwork* ads_ = nullptr;
    Board* board_ = nullptr;
    PopUpManager* popUps_ = nullptr;
    EventDispatcher::EventDelegate crashListener_;
    double now_ = 0.0;
    bool stopped_ = false;
    std::optional<engine::Vec2> releaseAt_;
    engine::ObjectId tappedWindow_;
    double tappedAt_ = 0.0;
    engine::ObjectId lastResultWindow_;

    LevelStatus previous_ = LevelStatus::LOAD;
    bool inPlay_ = false;
    std::int32_t level_ = 0;
    double attemptStart_ = 0.0;
    std::int32_t crashes_ = 0;
    std::int32_t crashesAtStart_ = 0;
    std::int32_t lastCrashes_ = 0;
    std::int32_t lastDeaths_ = 0;
    std::int32_t lost_ = 0;
    std::int32_t spawned_ = 0;
};

}  // namespace

RunReport runSimulation(const SimOptions& options) {
    std::filesystem::path dataDir = options.dataDir;
    if (dataDir.empty()) {
        std::string failure;
        std::optional<std::filesystem::path> made = makeTemporaryDataDir(failure);
        if (!made) {
            RunReport report;
            report.failure = failure;
            return report;
        }
        dataDir = *made;
    } else {
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        if (ec) {
            RunReport report;
            report.dataDir = dataDir.string();
            report.failure = "the data directory " + dataDir.string() + " cannot be made: " + ec.message();
            return report;
        }
    }
    Run run(options, dataDir);
    return run.go();
}

}  // namespace sim
