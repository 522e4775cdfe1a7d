#include "app/sim/SimStartUp.h"

#include <fstream>
#include <utility>

#include "app/sim/Screenshots.h"
#include "engine/core/Engine.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/level/Board.h"
#include "game/level/FactoryBlock.h"
#include "game/startup/Splash.h"
#include "platform/ads/HouseAdNetwork.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/launcher/ScriptedAppLauncher.h"
#include "platform/referrer/DesktopInstallReferrer.h"

namespace sim {

bool SimStartUp::begin(std::unique_ptr<Screenshots>& screenshots) {
    registerGameComponents(engine_.components());

    std::unique_ptr<GamePlatform> platform = makeDesktopPlatform(engine_, analyticsSettings(options_));
    if (!options_.screenshotDir.empty()) {
        screenshots = Screenshots::open(engine_, options_.screenshotDir, failure_);
        if (!screenshots) return false;
        ads_ = screenshots->attachAds(*platform);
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
    // The postback goes over the network for real; the simulator only watches it, to know when the
    // game is waiting for the partner's server.
    auto http = std::make_unique<WatchedHttpClient>(std::make_unique<platform::CurlHttpClient>("PostbackHttp"));
    httpWatch_ = http->watch();
    platform->postbackHttp = std::move(http);
    platform->postbackEndpoint = options_.postbackUrl;
    GamePlatform::install(std::move(platform));

    // Where the desktop game finds what its installer or launcher left about the install.
    if (options_.referrer) {
        const std::filesystem::path file = engine_.dataDirectory().file(platform::DesktopInstallReferrer::kFileName);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << *options_.referrer;
        if (!out) {
            failure_ = "the install referrer could not be written to " + file.string();
            return false;
        }
    }

    if (!engine_.loadSceneNow(Splash::kSceneName)) {
        failure_ = std::string("the scene \"") + Splash::kSceneName + "\" could not be loaded";
        return false;
    }
    return true;
}

void SimStartUp::seedLevel(Board& board) const {
    // The controller's start hook has run in the frame that loaded the scene, so only its sky was drawn
    // from an unseeded generator; the spawns all come after this.
    board.seedRandom(options_.seed);
    if (FactoryBlock* factory = board.factoryBlock.get()) factory->seed(options_.seed * 2654435761u + 1u);
}

std::int32_t SimStartUp::postbacksSent() const {
    return httpWatch_ ? static_cast<std::int32_t>(httpWatch_->sent()) : 0;
}

bool SimStartUp::postbackOpen() const {
    return httpWatch_ && httpWatch_->open() > 0;
}

void SimStartUp::awaitPostback(std::chrono::steady_clock::duration timeout) const {
    if (httpWatch_) (void)httpWatch_->waitIdle(timeout);
}

std::int32_t SimStartUp::partnerLaunches() const {
    std::int32_t launches = 0;
    if (!launcher_ || !GameManager::InstanceIfAlive()) return launches;
    // A partner application that is not installed is asked for again as a store page: one launch.
    for (const platform::ScriptedAppLauncher::Call& call : launcher_->calls())
        if (call.kind == platform::ScriptedAppLauncher::Call::Kind::LaunchPackage) ++launches;
    return launches;
}

}  // namespace sim
