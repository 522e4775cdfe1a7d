#include "app/sim/Simulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/sim/Autopilot.h"
#include "app/sim/Pointer.h"
#include "app/sim/Screenshots.h"
#include "app/sim/WatchedHttpClient.h"
#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "game/ads/AdManager.h"
#include "game/ads/GamePlatform.h"
#include "game/analytics/OfferMoreLevels.h"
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
#include "game/startup/Preloader.h"
#include "game/startup/Splash.h"
#include "game/startup/StartupComponents.h"
#include "game/ui/ButtonSound.h"
#include "game/ui/Loader.h"
#include "game/ui/LooseLevelPanel.h"
#include "game/ui/PopUpManager.h"
#include "game/ui/StartLevelPanel.h"
#include "game/ui/UiComponents.h"
#include "platform/ads/HouseAdNetwork.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/launcher/ScriptedAppLauncher.h"
#include "platform/referrer/DesktopInstallReferrer.h"

namespace sim {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// A tap that did not take (a button's press animation runs about a third of a second) is tried again.
constexpr double kTapRetrySeconds = 3.0;
// Wall time the services may take to answer the hub's start.
constexpr double kStartUpLimitSeconds = 20.0;
// Wall time a "Loader" may stay up: three postback attempts of 15 s each, and room to spare.
constexpr double kLoaderLimitSeconds = 120.0;
// Game seconds of the start-up scenes (splash, preloader, consent window or app-open ad), at most.
constexpr double kStartUpGameSeconds = 120.0;
// How long one frame waits for an open request to end before the next frame is played.
constexpr auto kRequestWaitPerFrame = std::chrono::milliseconds(20);
// Game seconds between two pictures of a level in play.
constexpr double kPlayShotSeconds = 5.0;
// A full-screen ad is pictured this far into its countdown, so the ring shows it running.
constexpr double kAdShotSeconds = 1.0;

using WallClock = std::chrono::steady_clock;

double secondsSince(WallClock::time_point start) {
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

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

bool isResultWindow(const std::string& name) {
    return name == FactoryPanel::AREA_COMPLETE || name == FactoryPanel::LOOSE_LEVEL;
}
bool isOfferWindow(const std::string& name) {
    return name == FactoryPanel::OFFER_MORE_LEVELS || name == FactoryPanel::OFFER_NO_MORE_LEVELS;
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
        if (!bootstrap()) return finish();
        const double limit = kStartUpGameSeconds + kGameSecondsPerLevelLimit * (options_.levels + 1);
        while (!stopped_) {
            if (now_ > limit) {
                fail("the run took more than " + std::to_string(static_cast<int>(limit)) + " game seconds");
                break;
            }
            track();
            if (stopped_) break;
            beforeFrame();
            if (stopped_) break;
            frame();
            observe();
            if (screenshots_) photograph();
            awaitOutsideAnswers();
        }
        return finish();
    }

private:
    GameManager* hub() const { return GameManager::InstanceIfAlive(); }

    RunReport& finish() {
        report_.gameSeconds = now_;
        if (GameManager* h = hub(); h && h->isInit && h->userData) report_.profileLevelEnd = h->userData->level;
        if (httpWatch_) report_.postbacksSent = static_cast<std::int32_t>(httpWatch_->sent());
        // The launcher is the hub's; it is read while the hub is still there.
        if (launcher_ && hub()) {
            // A partner application that is not installed is asked for again as a store page: one launch.
            for (const platform::ScriptedAppLauncher::Call& call : launcher_->calls())
                if (call.kind == platform::ScriptedAppLauncher::Call::Kind::LaunchPackage) ++report_.partnerLaunches;
        }
        // A client left uninstalled (no offer came) would otherwise outlive the run in the postback settings.
        OfferPostback::installHttpClient(nullptr);
        OfferPostback::setEndpoint({});
        return report_;
    }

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
        registerStartupComponents(engine_.components());

        std::unique_ptr<GamePlatform> platform = makeDesktopPlatform(engine_, analyticsSettings(options_));
        if (!options_.screenshotDir.empty()) {
            std::string failure;
            screenshots_ = Screenshots::open(engine_, options_.screenshotDir, failure);
            if (!screenshots_) {
                fail(failure);
                return false;
            }
            ads_ = screenshots_->attachAds(*platform);
        } else {
            ads_ = dynamic_cast<platform::HouseAdNetwork*>(platform->adNetwork.get());
        }
        if (ads_) {
            platform::HouseAdConfig config = ads_->config();
            config.seed = options_.seed;
            if (options_.ads) config.fillRate = *options_.ads == Ads::Fill ? 1.0 : 0.0;
            if (!options_.realTime) {
                // Answers at once, and no banner refresh timer that would keep the network busy for ever.
                config.latencySeconds = 0.0;
                config.initDelaySeconds = 0.0;
                config.bannerRefreshSeconds = 0.0;
            }
            ads_->setConfig(config);
        }
        // A headless run starts no other program; what the game asked for is only counted.
        auto launcher = std::make_unique<platform::ScriptedAppLauncher>();
        launcher_ = launcher.get();
        platform->launcher = std::move(launcher);
        GamePlatform::install(std::move(platform));

        // The postback goes over the network for real; the simulator only watches it, to know when the
        // game is waiting for the partner's server.
        auto http = std::make_unique<WatchedHttpClient>(std::make_unique<platform::CurlHttpClient>("PostbackHttp"));
        httpWatch_ = http->watch();
        OfferPostback::installHttpClient(std::move(http));
        OfferPostback::setEndpoint(options_.postbackUrl);

        // Where the desktop game finds what its installer or launcher left about the install.
        if (options_.referrer) {
            const std::filesystem::path file =
                engine_.dataDirectory().file(platform::DesktopInstallReferrer::kFileName);
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << *options_.referrer;
            if (!out) {
                fail("the install referrer could not be written to " + file.string());
                return false;
            }
        }

        if (options_.trace) {
            autopilot_.trace = [this](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        }
        if (!engine_.loadSceneNow(Splash::kSceneName)) {
            fail(std::string("the scene \"") + Splash::kSceneName + "\" could not be loaded");
            return false;
        }
        return true;
    }

    // The scenes come and go with the game's own flow: the hub, the level controller and the window
    // manager are picked up as they appear.
    void track() {
        GameManager* h = hub();
        if (h && h->isInit && !hubReady_) {
            hubReady_ = true;
            report_.profileLevelStart = h->userData ? h->userData->level : 0;
            crashListener_ =
                EventDispatcher::EventDelegate::fromCallable(&crashes_, [this](GameEvent&) { ++crashes_; });
            h->_GlobalEventDispatcher.addEventListener(GameEvents::PLANE_CRASH, crashListener_);
            // Raised at once by a "Continue" that finds no ad to show (or one that failed to show).
            if (h->adManager)
                h->adManager->reward.onErrorAd.add(
                    Delegate<>::fromCallable(&rewardFailed_, [this] { rewardFailed_ = true; }));
        }
        if (!popUps_) {
            if (engine::GameObject* g = engine_.find(PopUpManager::kObjectName))
                popUps_ = g->getComponent<PopUpManager>();
        }
        if (!board_ && engine_.activeScene() && engine_.activeScene()->name() == Preloader::kMainScene) {
            Board* board = engine_.findObjectOfType<Board>();
            if (!board) {
                fail("the scene \"Main\" has no level flow controller (Board)");
                return;
            }
            board_ = board;
            // The controller's start hook has run in the frame that loaded the scene, so only its sky was
            // drawn from an unseeded generator; the spawns all come after this.
            board->seedRandom(options_.seed);
            if (FactoryBlock* factory = board->factoryBlock.get()) factory->seed(options_.seed * 2654435761u + 1u);
            previous_ = board->levelStatus;
        }
    }

    // The services and the partner's server answer in wall time. On the virtual clock a frame is played
    // in far less than its 1/60 s, so while they are awaited the frames slow down to let them answer.
    void awaitOutsideAnswers() {
        GameManager* h = hub();
        const bool hubStarting = h && !h->isInit;
        if (hubStarting) {
            if (!hubSince_) hubSince_ = WallClock::now();
            if (secondsSince(*hubSince_) > kStartUpLimitSeconds) {
                fail("the service hub did not finish starting");
                return;
            }
            if (!options_.realTime) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            hubSince_.reset();
        }

        if (loaderVisible()) {
            if (!loaderSince_) loaderSince_ = WallClock::now();
            if (secondsSince(*loaderSince_) > kLoaderLimitSeconds) {
                fail("the \"Loader\" window stayed up for more than " +
                     std::to_string(static_cast<int>(kLoaderLimitSeconds)) + " seconds of wall time");
                return;
            }
        } else {
            loaderSince_.reset();
        }
        if (!options_.realTime && httpWatch_ && httpWatch_->open() > 0)
            (void)httpWatch_->waitIdle(kRequestWaitPerFrame);
    }

    bool loaderVisible() const {
        for (const Loader* loader : engine_.findObjectsOfType<Loader>())
            if (loader->isVisible) return true;
        return false;
    }

    // A full-screen ad on screen is watched until it may be closed (rewarded: until the reward is earned).
    bool watchAd() {
        if (!ads_) return false;
        const std::optional<platform::HousePresentation> shown = ads_->currentPresentation();
        if (!shown) return false;
        const bool done = shown->format == platform::AdFormat::Rewarded ? shown->rewardEarned : shown->canClose;
        if (!done) {
            ads_->advancePresentation(kFrame);
        } else if (ads_->closePresentation()) {
            ++report_.adsWatched;
        }
        return true;
    }

    // The window the game waits at: the exit dialog (shown on top, outside the manager's queue) or the
    // manager's current window, faded in, with no spinner over it.
    BaseWindow* waitingWindow() const {
        PopUpManager* manager = popUps_.get();
        BaseWindow* w = manager ? manager->Current.get() : nullptr;
        if (GameManager* h = hub(); h && h->_popUpShow && engine::Object::isAlive(h->_popUpShowObject))
            if (auto* dialog = dynamic_cast<BaseWindow*>(h->_popUpShow)) w = dialog;
        if (!w || !w->isVisible || w->_isDeactiveted || !w->gameObject().activeInHierarchy()) return nullptr;
        if (const engine::CanvasGroup* group = w->canvasGroup.get(); group && group->alpha < 0.999f) return nullptr;
        if (loaderVisible()) return nullptr;
        return w;
    }

    // The button of that name in the window's template (the click lists are bound, and forgotten, when
    // the buttons start, so the names are what is left to tell the buttons apart).
    static engine::GameObject* buttonNamed(const std::vector<engine::GameObject*>& buttons, std::string_view name) {
        for (engine::GameObject* b : buttons)
            if (b->name() == name) return b;
        return nullptr;
    }

    engine::GameObject* buttonFor(BaseWindow& window, const std::string& name) const {
        std::vector<engine::GameObject*> buttons;
        collectButtons(window.gameObject(), buttons);
        if (name == FactoryPanel::ADS_REQUEST) {
            return buttonNamed(buttons, options_.consent == Consent::Ok ? "Ok" : "No");
        } else if (name == FactoryPanel::OFFER_MORE_LEVELS) {
            // Play on: the other button would also ask for the partner application.
            return buttonNamed(buttons, "Play");
        } else if (name == FactoryPanel::OFFER_NO_MORE_LEVELS) {
            return buttonNamed(buttons, "OtherGame");
        } else if (name == FactoryPanel::LEVEL_NOT_LOADED) {
            // Past the level that cannot be built, as a player would go on.
            return buttonNamed(buttons, "Next");
        } else if (name == FactoryPanel::START_LEVEL_PANEL) {
            if (auto* start = dynamic_cast<StartLevelPanel*>(&window); start && start->ButtonPlay)
                return start->ButtonPlay.get();
        } else if (name == FactoryPanel::LOOSE_LEVEL) {
            auto* lost = dynamic_cast<LooseLevelPanel*>(&window);
            engine::GameObject* cont = lost ? lost->buttonContinue.get() : nullptr;
            // A player who was told the ad cannot be shown gives up on it and replays the level.
            if (options_.onLoss == OnLoss::Continue && !rewardFailed_) return cont;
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
        // The consent question is part of starting the game, whatever the run is asked to stop at.
        const bool startUp = name == FactoryPanel::ADS_REQUEST;
        const bool known = startUp || name == FactoryPanel::START_LEVEL_PANEL ||
                           name == FactoryPanel::LEVEL_NOT_LOADED || isResultWindow(name) || isOfferWindow(name);
        if (!known || name == FactoryPanel::NO_MORE_LEVELS || (options_.levels == 0 && !startUp)) {
            stopAt(name);
            return;
        }
        if (!startUp && static_cast<int>(report_.levels.size()) >= options_.levels) {
            // What follows the last result is played out (its window, the offer and its postback); the
            // next window of another kind is where the game waits for the player again.
            if (!isResultWindow(name) && !isOfferWindow(name)) {
                stopAt(name);
                return;
            }
            pastLastResult_ = true;
        }
        // Every tap on an offer window reports an offer of its own to the partner: it is never repeated.
        const bool once = isOfferWindow(name);
        if (once && tappedOnce_.count(id.key())) return;
        if (id == tappedWindow_ && now_ - tappedAt_ < kTapRetrySeconds) return;
        engine::GameObject* button = buttonFor(window, name);
        if (!button) {
            fail("the window \"" + name + "\" has no button to tap");
            return;
        }
        if (once) tappedOnce_.insert(id.key());
        // A tap tried again is the same answer to the same window.
        if (!(id == tappedWindow_)) report_.tapped.push_back(name);
        tappedWindow_ = id;
        tappedAt_ = now_;
        if (options_.trace)
            std::fprintf(stderr, "t=%f taps \"%s\" in \"%s\"\n", now_, button->name().c_str(), name.c_str());
        tap(*button);
    }

    void beforeFrame() {
        if (options_.pressBackAt && !pressedBack_ && now_ >= *options_.pressBackAt) {
            pressedBack_ = true;
            engine_.input().pressBack();
        }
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
        const Board* board = board_.get();
        const bool playing = board && board->levelStatus == LevelStatus::PLAY;
        if (playing && pastLastResult_ && !(popUps_ && popUps_->Current)) {
            // The level goes on after a continue: the game waits for the player's paths now.
            stopAt("Play");
            return;
        }
        if (playing && options_.player == Player::Autopilot) autopilot_.beforeFrame(now_);
    }

    void observe() {
        Board* board = board_.get();
        if (!board) return;
        const LevelStatus status = board->levelStatus;
        const std::int32_t deaths = board->countDeath;
        if (inPlay_) {
            spawned_ = std::max<std::int32_t>(spawned_, static_cast<std::int32_t>(board->airplanes.size()));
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
            rewardFailed_ = false;
            level_ = hub() ? hub()->userData->level : 0;
            attemptStart_ = now_;
            crashesAtStart_ = crashes_;
            lost_ = 0;
            spawned_ = static_cast<std::int32_t>(board->airplanes.size());
        } else if (inPlay_ && (status == LevelStatus::WIN || status == LevelStatus::LOOSE)) {
            inPlay_ = false;
            LevelResult r;
            r.level = level_;
            r.win = status == LevelStatus::WIN;
            r.landings = board->countPosadka;
            r.crashes = crashes_ - crashesAtStart_;
            r.lost = lost_;
            r.spawned = spawned_;
            r.seconds = now_ - attemptStart_;
            report_.levels.push_back(r);
            autopilot_.reset();
        }
        previous_ = status;
    }

    // A picture whenever a window has opened (faded in), a full-screen ad has been up for a moment, and
    // every few game seconds of a level in play.
    void photograph() {
        if (BaseWindow* window = waitingWindow()) {
            const engine::ObjectId id = window->gameObject().objectId();
            if (!(id == shotWindow_)) {
                shotWindow_ = id;
                shoot(window->gameObject().name());
            }
        } else if (!(popUps_ && popUps_->Current)) {
            // A window shown again later (the same object) is a new opening.
            shotWindow_ = {};
        }

        const std::optional<platform::HousePresentation> ad = ads_ ? ads_->currentPresentation() : std::nullopt;
        if (!ad) {
            shotAd_ = false;
        } else if (!shotAd_ && (ad->elapsedSeconds >= kAdShotSeconds || ad->secondsLeft <= 0.0)) {
            shotAd_ = true;
            const char* kind = ad->format == platform::AdFormat::Rewarded  ? "ad-rewarded"
                               : ad->format == platform::AdFormat::AppOpen ? "ad-appopen"
                                                                           : "ad-interstitial";
            shoot(kind);
        }

        const Board* board = board_.get();
        if (!inPlay_ || !board || board->levelStatus != LevelStatus::PLAY) return;
        const int step = static_cast<int>((now_ - attemptStart_) / kPlayShotSeconds + 1e-6);
        if (step > 0 && (attemptStart_ != shotAttempt_ || step > shotStep_)) {
            shotAttempt_ = attemptStart_;
            shotStep_ = step;
            shoot("play-level" + std::to_string(level_) + "-t" +
                  std::to_string(static_cast<int>(step * kPlayShotSeconds)));
        }
    }

    void shoot(const std::string& label) {
        if (!screenshots_->take(engine_, label)) fail(screenshots_->lastFailure());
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

    // Declared before the engine so it is destroyed after it: the engine's objects may hold pictures.
    std::unique_ptr<Screenshots> screenshots_;
    engine::ObjectId shotWindow_;
    bool shotAd_ = false;
    double shotAttempt_ = -1.0;
    int shotStep_ = 0;
    bool pressedBack_ = false;

    const SimOptions& options_;
    engine::Engine engine_;
    Pointer pointer_;
    Autopilot autopilot_;
    RunReport report_;
    platform::HouseAdNetwork* ads_ = nullptr;
    platform::ScriptedAppLauncher* launcher_ = nullptr;
    std::shared_ptr<const WatchedHttpClient::Watch> httpWatch_;
    engine::Ref<Board> board_;
    engine::Ref<PopUpManager> popUps_;
    bool hubReady_ = false;
    std::optional<WallClock::time_point> hubSince_;
    std::optional<WallClock::time_point> loaderSince_;
    EventDispatcher::EventDelegate crashListener_;
    // The rewarded ad failed since the level was last in play: "Continue" is not tapped again.
    bool rewardFailed_ = false;
    double now_ = 0.0;
    bool stopped_ = false;
    std::optional<engine::Vec2> releaseAt_;
    engine::ObjectId tappedWindow_;
    double tappedAt_ = 0.0;
    bool pastLastResult_ = false;
    std::set<std::uint64_t> tappedOnce_;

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
