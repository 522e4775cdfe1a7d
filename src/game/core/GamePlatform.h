#pragma once
// The outside services the game talks to, as one bundle the hub owns: the one way a service of the
// platform (the app, the simulator, a test) reaches the game.
//
//   Before the hub's init(): GamePlatform::install(makeDesktopPlatform(engine));   // the app, the simulator
//                            GamePlatform::install(std::move(scripted));            // tests
//   makeGameModules (game/GameModules.cpp) takes the installed bundle, hands it to the hub to own
//   (GameManager::platform()), and gives each module the services it needs. With nothing installed it
//   makes the desktop bundle itself. Components reach the rest through the hub: the preloader the
//   install referrer, the offer windows the postback client, the exit dialog the way to leave.
//
// A new service is a field here, filled in makeDesktopPlatform (and makeScriptedPlatform when tests
// script it), and read where it is used.
//
// The application-state notifier (foreground/background) is the ad network's: adNetwork->appState().
//
// The hub destroys its services before its modules, so the network's thread is joined before any
// controller goes; the controllers never call the network from their destructors.

#include <functional>
#include <memory>
#include <string>

#include "platform/adid/AdvertisingIdProvider.h"
#include "platform/ads/AdNetwork.h"
#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/DesktopAnalytics.h"
#include "platform/http/HttpClient.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/referrer/InstallReferrerProvider.h"

namespace engine {
class Engine;
}

struct GamePlatform {
    std::unique_ptr<platform::AdNetwork> adNetwork;
    std::unique_ptr<platform::AnalyticsBackend> analytics;
    std::unique_ptr<platform::AdvertisingIdProvider> advertisingId;
    std::unique_ptr<platform::AppLauncher> launcher;
    std::string partnerPackage{platform::kPartnerPackage};
    // Asked once, for a new player (Preloader). None: the desktop one, the data directory's
    // "install_referrer" file, made when it is first asked.
    std::unique_ptr<platform::InstallReferrerProvider> referrer;
    // The offer postback's client (OfferPostback). None: a libcurl client made at the first offer.
    std::unique_ptr<platform::HttpClient> postbackHttp;
    // Scheme, host and optional port of the partner's server. Empty: the build's KESTREL_POSTBACK_URL.
    std::string postbackEndpoint;
    // What "Yes" in the exit dialog does once the profile is saved: the desktop app quits its loop, a
    // phone build sends the task to the background. None: "Yes" only closes the dialog, with a warning.
    std::function<void()> leave;

    // Frame-loop thread. A later install replaces one that was not taken yet.
    static void install(std::unique_ptr<GamePlatform> platform);
    // The installed bundle, once; none when nothing is installed.
    [[nodiscard]] static std::unique_ptr<GamePlatform> take();
};

namespace platform {
class ScriptedAdNetwork;
class ScriptedAnalytics;
class ScriptedAdvertisingId;
class ScriptedAppLauncher;
enum class ScriptedDelivery;
}  // namespace platform

// Scripted services for tests and benchmarks, with views of each part to script and inspect them.
// The views stay valid while the bundle, or the hub that took it, lives.
struct ScriptedPlatform {
    std::unique_ptr<GamePlatform> bundle;
    platform::ScriptedAdNetwork* network = nullptr;
    platform::ScriptedAnalytics* analytics = nullptr;
    platform::ScriptedAdvertisingId* advertisingId = nullptr;
    platform::ScriptedAppLauncher* launcher = nullptr;

    // Installs the bundle for the hub's next init(); the views stay.
    void install() { GamePlatform::install(std::move(bundle)); }
};
[[nodiscard]] ScriptedPlatform makeScriptedPlatform();
[[nodiscard]] ScriptedPlatform makeScriptedPlatform(platform::ScriptedDelivery adDelivery);

// The desktop services: the house-ad network from the packaged resources, the desktop analytics (the
// JSON-lines file in the data directory, and the collector when `analytics` names one) and the
// advertising identifier in the data directory, and the posix_spawn launcher. Frame-loop thread.
[[nodiscard]] std::unique_ptr<GamePlatform> makeDesktopPlatform(
    engine::Engine& engine, const platform::AnalyticsSettings& analytics = platform::AnalyticsSettings::fromBuild());
