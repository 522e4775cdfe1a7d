#include "app/sim/Simulator.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "app/sim/Autopilot.h"
#include "app/sim/HumanPlayer.h"
#include "app/sim/LevelObserver.h"
#include "app/sim/Photographer.h"
#include "app/sim/Pointer.h"
#include "app/sim/RunDataDirectory.h"
#include "app/sim/Screenshots.h"
#include "app/sim/SimStartUp.h"
#include "app/sim/VirtualFrame.h"
#include "app/sim/WindowDriver.h"
#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/data/DatabaseManager.h"
#include "game/data/UserData.h"
#include "game/level/Board.h"
#include "game/startup/Preloader.h"
#include "game/ui/BaseWindow.h"
#include "platform/ads/HouseAdNetwork.h"

namespace sim {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Wall time the services may take to answer the hub's start.
constexpr double kStartUpLimitSeconds = 20.0;
// Wall time a "Loader" may stay up: three postback attempts of 15 s each, and room to spare.
constexpr double kLoaderLimitSeconds = 120.0;
// Game seconds of the start-up scenes (splash, preloader, consent window or app-open ad), at most.
constexpr double kStartUpGameSeconds = 120.0;
// How long one frame waits for an open request to end before the next frame is played.
constexpr auto kRequestWaitPerFrame = std::chrono::milliseconds(20);
// The longest the virtual clock waits, a frame, for the answer the starting hub waits for.
constexpr auto kHubAnswerWait = std::chrono::milliseconds(200);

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

// Who draws the paths; nobody for an idle player.
std::unique_ptr<PathPlayer> makePlayer(engine::Engine& engine, Pointer& pointer, const SimOptions& options) {
    const std::uint32_t seed = options.seed ^ 0x5eedu;
    auto trace = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    switch (options.player) {
        case Player::Autopilot: {
            auto autopilot = std::make_unique<Autopilot>(engine, pointer, seed);
            if (options.trace) autopilot->setTrace(trace);
            return autopilot;
        }
        case Player::Human: {
            auto human = std::make_unique<HumanPlayer>(engine, pointer, seed);
            if (options.trace) human->setTrace(trace);
            return human;
        }
        case Player::Idle:
            break;
    }
    return nullptr;
}

// One run: the frame loop, with the start-up, the window driver, the level observer and the player
// each doing their part between the frames.
class Run {
public:
    Run(const SimOptions& options, const RunDataDirectory& dataDir)
        : options_(options),
          engine_(engine::EngineOptions{options.resourceDir.empty() ? defaultResourceDir() : options.resourceDir,
                                        dataDir.path()}),
          pointer_(engine_),
          player_(makePlayer(engine_, pointer_, options)),
          startUp_(engine_, options),
          windows_(engine_, pointer_, options),
          level_(engine_, options.trace) {
        report_.dataDir = dataDir.path().string();
        report_.dataDirTemporary = dataDir.temporary();
        report_.seed = options.seed;
    }

    RunReport go() {
        if (!startUp_.begin(screenshots_)) {
            fail(startUp_.failure());
            return finish();
        }
        if (screenshots_) photographer_.emplace(*screenshots_);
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
            afterFrame();
            awaitOutsideAnswers();
        }
        return finish();
    }

private:
    static GameManager* hub() { return GameManager::InstanceIfAlive(); }

    RunReport& finish() {
        // The run ends as the game does when it quits: what was counted since the last save (the last
        // interstitial, for one) goes to the device. Not before the hub has loaded the profile, which
        // would put an empty one over the saved one.
        if (GameManager* h = hub(); h && h->isInit && h->database) h->database->SaveUserData(false, {}, {});
        report_.gameSeconds = now_;
        report_.levels = level_.results();
        report_.tapped = windows_.tapped();
        if (GameManager* h = hub(); h && h->isInit && h->userData) report_.profileLevelEnd = h->userData->level;
        report_.postbacksSent = startUp_.postbacksSent();
        report_.partnerLaunches = startUp_.partnerLaunches();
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
        if (!options_.realTime) {
            playVirtualFrame(engine_, kFrame, startUp_.ads());
            now_ += kFrame;
            return;
        }
        // The wall clock only paces a real-time run.
        const auto wallStart = WallClock::now();
        engine_.tick(kFrame);
        now_ += kFrame;
        std::this_thread::sleep_until(
            wallStart + std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(kFrame)));
    }

    // The scenes come and go with the game's own flow: the hub, the level controller and the window
    // manager are picked up as they appear.
    void track() {
        GameManager* h = hub();
        if (h && h->isInit && !hubReady_) {
            hubReady_ = true;
            report_.profileLevelStart = h->userData ? h->userData->level : 0;
            level_.listen(*h);
            windows_.listen(*h);
        }
        windows_.track();
        if (!level_.board() && engine_.activeScene() && engine_.activeScene()->name() == Preloader::kMainScene) {
            Board* board = engine_.findObjectOfType<Board>();
            if (!board) {
                fail("the scene \"Main\" has no level flow controller (Board)");
                return;
            }
            startUp_.seedLevel(*board);
            level_.watch(*board);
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
            // On the virtual clock the next frame waits for the answer the hub is waiting for (its modules
            // start one after another, each answering once, some from a thread of their own), so that it
            // comes in the same frame in every run; a module that answers in a later frame only costs the
            // wait.
            if (!options_.realTime) (void)engine_.mainThread().waitForJob(kHubAnswerWait);
        } else {
            hubSince_.reset();
        }

        if (WindowDriver::loaderVisible(engine_)) {
            if (!loaderSince_) loaderSince_ = WallClock::now();
            if (secondsSince(*loaderSince_) > kLoaderLimitSeconds) {
                fail("the \"Loader\" window stayed up for more than " +
                     std::to_string(static_cast<int>(kLoaderLimitSeconds)) + " seconds of wall time");
                return;
            }
        } else {
            loaderSince_.reset();
        }
        if (!options_.realTime && startUp_.postbackOpen()) startUp_.awaitPostback(kRequestWaitPerFrame);
    }

    // A full-screen ad on screen is watched until it may be closed (rewarded: until the reward is earned).
    bool watchAd() {
        platform::HouseAdNetwork* ads = startUp_.ads();
        if (!ads) return false;
        const std::optional<platform::HousePresentation> shown = ads->currentPresentation();
        if (!shown) return false;
        const bool done = shown->format == platform::AdFormat::Rewarded ? shown->rewardEarned : shown->canClose;
        if (!done) {
            ads->advancePresentation(kFrame);
        } else if (ads->closePresentation()) {
            ++report_.adsWatched;
        }
        return true;
    }

    void beforeFrame() {
        if (options_.pressBackAt && !pressedBack_ && now_ >= *options_.pressBackAt) {
            pressedBack_ = true;
            engine_.input().pressBack();
        }
        if (windows_.releaseTap()) return;
        if (watchAd()) return;
        if (BaseWindow* window = windows_.waitingWindow()) {
            // A window came up while a path was being drawn: the finger is lifted and the plans dropped.
            if (pointer_.held() && player_) player_->reset();
            const WindowDriver::Answer answer = windows_.answer(*window, level_.results().size(), now_);
            if (answer.kind == WindowDriver::Answer::Kind::StopHere) stopAt(answer.window);
            if (answer.kind == WindowDriver::Answer::Kind::NoButton)
                fail("the window \"" + answer.window + "\" has no button to tap");
            return;
        }
        const Board* board = level_.board();
        const bool playing = board && board->levelStatus == LevelStatus::PLAY;
        if (playing && windows_.pastLastResult() && !windows_.windowShown()) {
            // The level goes on after a continue: the game waits for the player's paths now.
            stopAt("Play");
            return;
        }
        if (playing && player_) player_->beforeFrame(now_);
    }

    void afterFrame() {
        switch (level_.observe(now_)) {
            case LevelObserver::Change::Started:
                windows_.levelStarted();
                break;
            case LevelObserver::Change::Ended:
                if (player_) player_->reset();
                break;
            case LevelObserver::Change::None:
                break;
        }
        if (photographer_ && !photographer_->afterFrame(engine_, now_, windows_.waitingWindow(), windows_.windowShown(),
                                                        startUp_.ads(), level_))
            fail(photographer_->failure());
    }

    const SimOptions& options_;
    // Declared before the engine so it is destroyed after it: the engine's objects may hold pictures.
    std::unique_ptr<Screenshots> screenshots_;
    std::optional<Photographer> photographer_;
    engine::Engine engine_;
    Pointer pointer_;
    std::unique_ptr<PathPlayer> player_;
    SimStartUp startUp_;
    WindowDriver windows_;
    LevelObserver level_;
    RunReport report_;
    bool hubReady_ = false;
    std::optional<WallClock::time_point> hubSince_;
    std::optional<WallClock::time_point> loaderSince_;
    bool pressedBack_ = false;
    double now_ = 0.0;
    bool stopped_ = false;
};

}  // namespace

RunReport runSimulation(const SimOptions& options) {
    std::string failure;
    const std::optional<RunDataDirectory> dataDir = RunDataDirectory::open(options.dataDir, failure);
    if (!dataDir) {
        RunReport report;
        report.dataDir = options.dataDir.string();
        report.failure = failure;
        return report;
    }
    // The run ends, and the engine with it, before a temporary data directory is removed.
    return Run(options, *dataDir).go();
}

}  // namespace sim
