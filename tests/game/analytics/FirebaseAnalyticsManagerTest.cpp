// The analytics module: readiness with and without the service, and the user properties that go before
// every event.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/analytics/AnalyticsParametr.h"
#include "game/analytics/FirebaseAnalyticsManager.h"
#include "game/data/UserData.h"
#include "platform/analytics/ScriptedAnalytics.h"

using platform::AnalyticsCall;
using platform::AnalyticsParam;
using platform::DependencyStatus;
using Kind = platform::AnalyticsCall::Kind;

namespace {

// Ties a real manager to a scripted backend and a profile the tests can change. Events are logged
// through the manager's static functions, and trace() turns what reached the backend into text, so
// that a test can compare contents and order in one step.
struct AnalyticsFixture : ::testing::Test {
    engine::Engine engine;
    platform::ScriptedAnalytics backend;
    UserData user;
    // Declared after the backend, engine and profile it uses, so it is built last of these and
    // destroyed first. The callback hands out the fixture's profile, so changes a test makes to
    // user are seen at the next refresh.
    FirebaseAnalyticsManager analytics{backend, engine.mainThread(), [this] { return &user; }};
    int readyCount = 0;
    int token = 0;

    void SetUp() override {
        engine::log::setConsoleEnabled(false);
        // Subscribed before any test calls init(), so the readiness signal cannot be missed.
        analytics.OnInit().add(Delegate<>::fromCallable(&token, [this] { ++readyCount; }));
    }
    // The status must be set before init() asks for it, and one tick is needed to deliver the
    // answer. Clearing afterwards removes the start-up calls, so a trace taken later holds only
    // what the test caused.
    void startWith(DependencyStatus status) {
        backend.setDependencyStatus(status);
        analytics.init();
        engine.tick(1.0 / 60.0);
        backend.clear();
    }
    // Each call as "kind name=value" for short expectations.
    std::vector<std::string> trace() const {
        // The order of the calls is kept, since several tests depend on properties coming before
        // their event.
        std::vector<std::string> out;
        for (const AnalyticsCall& c : backend.calls()) {
            switch (c.kind) {
                case Kind::Event:
                    out.push_back("event " + c.name);
                    break;
                case Kind::UserProperty:
                    out.push_back("property " + c.name + "=" + c.value);
                    break;
                case Kind::UserId:
                    out.push_back("user id " + c.value);
                    break;
                case Kind::Collection:
                    out.push_back("collection " + c.value);
                    break;
            }
        }
        return out;
    }
};

using Trace = std::vector<std::string>;

}  // namespace

TEST_F(AnalyticsFixture, AvailableServiceSwitchesCollectionOnAndSignalsOnTheFrameLoop) {
    engine::ScopedLogCapture log;
    analytics.init();
    EXPECT_EQ(readyCount, 0) << "the check's answer is continued on the frame loop";
    engine.tick(1.0 / 60.0);
    EXPECT_EQ(readyCount, 1);
    EXPECT_TRUE(analytics.firebaseInitialized);
    EXPECT_EQ(analytics.dependencyStatus, DependencyStatus::Available);
    EXPECT_EQ(log->count("FINISH INIT FIREBASE"), 1);
    // The full trace is compared, so this also shows that start-up sends no event and no user
    // property.
    EXPECT_EQ(trace(), Trace{"collection true"});
}

TEST_F(AnalyticsFixture, UnavailableServiceSignalsWithCollectionOffAndDropsEverything) {
    engine::ScopedLogCapture log;
    startWith(DependencyStatus::Unavailable);
    EXPECT_EQ(readyCount, 1) << "start-up must go on";
    EXPECT_FALSE(analytics.firebaseInitialized);
    EXPECT_TRUE(log->contains("Could not resolve all Firebase dependencies: "));
    EXPECT_FALSE(backend.collectionEnabled());

    // Three different entry points are tried, and the one empty list below covers them all.
    FirebaseAnalyticsManager::LogEvent("LevelStart", {AnalyticsParam::integer("level", 1)});
    FirebaseAnalyticsManager::LogEventWithoutRefresh("install_event");
    FirebaseAnalyticsManager::SetUserId("P");
    EXPECT_TRUE(backend.calls().empty());
}

TEST_F(AnalyticsFixture, EveryEventIsPrecededByTheLevelAndTheCountedCounters) {
    startWith(DependencyStatus::Available);
    // The profile is fresh, so the level is still 1 and this is the only counter with an entry.
    user.reffererInfo->AddParametr(AnalyticsParametr::TotalLevelSeen);
    FirebaseAnalyticsManager::LogEvent("LevelStart", {AnalyticsParam::integer("level", 1)});
    EXPECT_EQ(trace(), (Trace{"property CurrentLevel=1", "property TotalLevelSeen=1", "event LevelStart"}));
    EXPECT_EQ(backend.events().back().params, (std::vector<AnalyticsParam>{AnalyticsParam::integer("level", 1)}));

    backend.clear();
    user.level = 3;
    user.reffererInfo->AddParametr(AnalyticsParametr::TotalInterstitialAdsShown);
    // TotalLevelSeen was counted in the first half of the test, so it goes from 1 to 2 and keeps
    // its place ahead of the interstitial counter, although that one is raised first here. The
    // latter is reported under the name TotalInterAdsShown.
    user.reffererInfo->AddParametr(AnalyticsParametr::TotalLevelSeen);
    FirebaseAnalyticsManager::LogEvent("LevelWin", {AnalyticsParam::integer("level", 3)});
    EXPECT_EQ(trace(), (Trace{"property CurrentLevel=3", "property TotalLevelSeen=2", "property TotalInterAdsShown=1",
                              "event LevelWin"}));
    EXPECT_FALSE(backend.userProperty("TotalLevelSkip")) << "a counter never counted sets no property";
}

TEST_F(AnalyticsFixture, InstallEventGoesStraightToTheBackend) {
    startWith(DependencyStatus::Available);
    // Gives a refresh something to send, so the trace below would show a property if this path did
    // one.
    user.reffererInfo->AddParametr(AnalyticsParametr::TotalLevelSeen);
    FirebaseAnalyticsManager::LogEventWithoutRefresh("install_event");
    EXPECT_EQ(trace(), Trace{"event install_event"});
    EXPECT_TRUE(backend.events()[0].params.empty());
}

TEST_F(AnalyticsFixture, WithNoManagerAliveLoggingDoesNothing) {
    startWith(DependencyStatus::Available);
    {
        platform::ScriptedAnalytics other;
        // The newer manager takes over the static functions as soon as it is built. Its callback
        // returns no profile, and the event must still go out.
        FirebaseAnalyticsManager newer(other, engine.mainThread(), [] { return nullptr; });
        FirebaseAnalyticsManager::LogEvent("LevelStart");
        EXPECT_EQ(other.eventNames(), std::vector<std::string>{"LevelStart"}) << "the latest manager is the live one";
    }
    // When the newer manager goes, the older one does not take its place again, so this event
    // reaches no backend even though analytics still exists.
    FirebaseAnalyticsManager::LogEvent("LevelStart");
    EXPECT_TRUE(backend.calls().empty());
}

using AnalyticsThreaded = AnalyticsFixture;

// Logging from another thread must never read the profile the frame loop is changing: it uses the
// properties as the frame loop last read them.
TEST_F(AnalyticsThreaded, LoggingOffTheFrameLoopUsesTheLastReadProperties) {
    startWith(DependencyStatus::Available);
    user.level = 2;
    // Logged on the frame loop, so the properties are read here with the level at 2; this is the
    // copy the other thread must use from now on.
    FirebaseAnalyticsManager::LogEvent("LevelStart");
    backend.clear();

    std::atomic<bool> stop{false};
    // Logs without pause while the loop below changes the profile, so a read of the live record
    // from this thread would show up as a level other than 2 or as a data race.
    std::thread sdk([&] {
        while (!stop.load()) FirebaseAnalyticsManager::LogEvent("SuccessLoadBannerAd");
    });
    for (int i = 0; i < 200; ++i) {
        user.reffererInfo->AddParametr(AnalyticsParametr::TotalBannerAdsShown);
        ++user.level;
    }
    // The thread is stopped and joined before the calls are examined, so the list no longer grows
    // while it is being read.
    stop = true;
    sdk.join();

    for (const AnalyticsCall& c : backend.calls())
        if (c.kind == Kind::UserProperty && c.name == "CurrentLevel") {
            EXPECT_EQ(c.value, "2");
        }
    // Back on the frame loop the profile is read afresh: the level is 2 + 200 = 202 and the banner
    // counter 200.
    FirebaseAnalyticsManager::LogEvent("LevelStart");
    EXPECT_EQ(backend.userProperty("CurrentLevel"), "202");
    EXPECT_EQ(backend.userProperty("TotalBannerAdsShown"), "200");
}
