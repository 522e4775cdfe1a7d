// The hub starting the game's six real modules with scripted platform services.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdTestSupport.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/DatabaseManagerMobile.h"
#include "game/data/LocalizationManager.h"
#include "game/data/UserData.h"
#include "game/level/Config.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/launcher/ScriptedAppLauncher.h"

// Follows the chain one link at a time: configuration at once, then analytics, ads and the profile
// store, each checked as not yet started before the frame that lets it go on.
TEST(GameStartupModules, StartInOrderEachAfterThePreviousOneSignalled) {
    engine::log::setConsoleEnabled(false);
    ad_test::Scratch scratch;
    // Declared after scratch so that the engine is destroyed before its data directory is removed.
    engine::Engine engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, scratch.path()});

    ScriptedPlatform services = makeScriptedPlatform();
    platform::ScriptedAdNetwork& net = *services.network;
    platform::ScriptedAnalytics& backend = *services.analytics;
    services.install();

    GameManager& hub = GameManager::Instance();
    hub.init();
    ASSERT_NE(hub.config, nullptr);
    ASSERT_TRUE(hub.config->adUnits) << "Config is first and reads the packaged units at once";
    EXPECT_EQ(backend.dependencyChecks(), 1);
    EXPECT_EQ(net.initialiseCalls(), 0) << "the ad manager waits for analytics, answered on the frame loop";

    engine.tick(1.0 / 60.0);
    EXPECT_EQ(net.initialiseCalls(), 1);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "UserData")) << "the profile store waits for the ads";
    EXPECT_FALSE(hub.isInit);

    // Stops at the first frame on which the hub is ready. The limit of five turns a stalled chain
    // into a failed assertion instead of an endless loop.
    for (int i = 0; i < 5 && !hub.isInit; ++i) engine.tick(1.0 / 60.0);
    ASSERT_TRUE(hub.isInit);
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "UserData"));
    // The scratch directory held no "UserData" before this start, so the player counts as new.
    EXPECT_TRUE(hub.isNewUser);
    EXPECT_FALSE(hub.localization->texts.empty());
    EXPECT_EQ(hub.adManager->advertisingID, "00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(FirebaseAnalyticsManager::current(), hub.analyticsManager);
    // hub.database is checked for its concrete type, since the hub could hold another
    // implementation behind the same pointer.
    EXPECT_NE(dynamic_cast<DatabaseManagerMobile*>(hub.database), nullptr);

    // The ad units came from Config, the counters reach the profile the hub started.
    engine.tick(1.0 / 60.0);
    ASSERT_FALSE(net.requests(platform::AdFormat::AppOpen).empty());
    // Ties two modules together: the unit id sent to the network is the one that Config read.
    EXPECT_EQ(net.requests(platform::AdFormat::AppOpen)[0].adUnit, hub.config->adUnits->AdUnitAppOpen);
    hub.adManager->LoadBanner();
    engine.tick(1.0 / 60.0);
    // One banner fill, counted on the frame above, in the profile that belongs to the hub and not
    // in a copy.
    EXPECT_EQ(hub.userData->reffererInfo->getAnalyticsParametr("TotalBannerAdsShown")->count, 1);
}
