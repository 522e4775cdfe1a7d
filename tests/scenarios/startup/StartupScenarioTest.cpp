// The start-up flow as the player meets it: splash, preloader with its loading bar, the new player's
// referrer and consent window, the returning player's app-open ad, and "Main" at the end, on the virtual
// clock with scripted outside services.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "engine/ui/UiGraphic.h"
#include "game/ads/AdManager.h"
#include "game/ads/AdRequestBuilder.h"
#include "game/analytics/ReffererInfo.h"
#include "game/core/SingletonGameObject.h"
#include "game/data/UserData.h"
#include "game/level/Board.h"
#include "scenarios/startup/StartupHarness.h"
#include "support/ResourceMirror.h"

using platform::AdFormat;
using platform::ScriptedInstallReferrer;
using platform::ScriptedLoad;
using platform::ScriptedShow;
using startup_test::Startup;

namespace {

bool inMain(const Startup& s) {
    return s.scene() == "Main";
}

// A first start that answers the consent window, so that the data directory holds a saved profile.
void firstStartDone(const std::filesystem::path& dataDir) {
    // The start lives only inside this function; it is torn down before the caller opens its own
    // start on the same folder.
    Startup first(dataDir);
    ASSERT_TRUE(first.engine.loadSceneNow("Preloader"));
    ASSERT_TRUE(first.runUntil([&] { return first.window("AdsRequest") != nullptr; }));
    first.run(0.6);
    // Declining is enough to finish the first start: the flow goes on to Main after either answer.
    first.tap("AdsRequest/Panel/No");
    ASSERT_TRUE(first.runUntil([&] { return inMain(first); }, 2.0));
}

}  // namespace

// Brackets the three seconds: 2.9 s is 174 frames and must still show the splash, and 12 more
// frames make 3.1 s, by which time the preloader must be up. With the time scale at zero, a wait
// counted in scaled time would never end.
TEST(StartupScenario, TheSplashMovesOnAfterThreeSecondsOfRealTimeWhileTheGameIsPaused) {
    Startup s;
    ASSERT_TRUE(s.engine.loadSceneNow("Splash"));
    s.engine.setTimeScale(0.0f);
    s.run(2.9);
    EXPECT_EQ(s.scene(), "Splash");
    s.run(0.2);
    EXPECT_EQ(s.scene(), "Preloader");
}

// The referrer answers from a thread of its own, as the store's service does.
TEST(StartupThreadedScenario, FirstStartFromTheOfferwallAsksForConsentAndOnlyThenOpensMain) {
    Startup s;
    // The answer arrives on another thread, so this start also covers handing the result back to
    // the game's own frames.
    s.referrer->setResult(ScriptedInstallReferrer::referrer("src=offerwall&player_id=P1"),
                          ScriptedInstallReferrer::Answer::OwnThread);
    engine::ScopedLogCapture log;
    ASSERT_TRUE(s.engine.loadSceneNow("Splash"));
    s.run(3.1);
    ASSERT_EQ(s.scene(), "Preloader");
    ASSERT_TRUE(s.runUntil([&] { return s.hub()->isInit; }));
    // The virtual clock does not wait for a real thread. Without this call the frames below could
    // run out before the answer arrived, and the result would depend on the machine's speed.
    s.referrer->waitForAnswers();
    ASSERT_TRUE(s.runUntil([&] { return s.window("AdsRequest") != nullptr; }, 0.5));

    EXPECT_EQ(log->count("New User"), 1);
    EXPECT_EQ(log->count("src=offerwall&player_id=P1"), 1) << "the referrer text is logged as it came";
    const ReffererInfo& record = *s.hub()->userData->reffererInfo;
    EXPECT_EQ(record.src, "offerwall");
    EXPECT_EQ(record.player_id, "P1");
    EXPECT_EQ(s.eventCount("install_event"), 1);
    EXPECT_EQ(s.referrer->fetches(), 1);
    EXPECT_EQ(s.appOpenShows(), 0) << "a new player never sees the app-open ad at the first start";

    // Ten seconds is longer than the eight the preloader grants the referrer, so a time limit that
    // wrongly went on running behind the window would show here.
    s.run(10.0);
    EXPECT_EQ(s.scene(), "Preloader") << "Main must wait for the player's answer";
    // The id is kept so that the hub found in Main can be shown to be the same object, not a new
    // one of the same type.
    const engine::ObjectId hubId = s.hub()->objectId();

    s.tap("AdsRequest/Panel/Ok");
    ASSERT_TRUE(s.runUntil([&] { return inMain(s); }, 2.0));
    EXPECT_EQ(AdConsent::stored(s.engine.preferences()), AdConsent::kAcceptedOk);
    EXPECT_EQ(s.eventCount("install_event"), 1);
    // The preloader's hub is the one Main uses; Main makes none of its own.
    s.frame();
    // Searched one frame after Main opens, which gives a surplus hub a chance to appear or to be
    // removed before the count.
    const auto hubs = s.engine.findObjectsOfType<GameManager>(true);
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_EQ(hubs.front()->objectId(), hubId);
    EXPECT_TRUE(hubs.front()->isInit);
    EXPECT_NE(s.engine.find("Board"), nullptr);
    // Every reference of the scenes and the consent window's template resolved.
    for (const auto& entry : log->entries())
        EXPECT_LT(static_cast<int>(entry.level), static_cast<int>(engine::LogLevel::Warning)) << entry.line;
}

// One way the install referrer can behave, together with what the start-up must make of it.
struct NewPlayerCase {
    const char* name;
    platform::InstallReferrerResult answer;
    ScriptedInstallReferrer::Answer how;
    bool offerwall;
    const char* logLine;     // written when the answer is handled
    double earliestConsent;  // seconds after the hub is up before the window may open

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // the raw bytes of the struct.
    friend void PrintTo(const NewPlayerCase& c, std::ostream* out) { *out << c.name; }
};

class NewPlayer : public ::testing::TestWithParam<NewPlayerCase> {};

// The same path is walked for each kind of answer: hub up, answer handled and logged once, consent
// window, tap on No, Main. What differs is whether the player counts as coming from the offerwall,
// and how long the window may take.
TEST_P(NewPlayer, EveryReferrerAnswerEndsInTheConsentWindowAndThenMain) {
    const NewPlayerCase c = GetParam();
    Startup s;
    // Set before the scene loads, since the preloader asks for the referrer on its own once it
    // runs.
    s.referrer->setResult(c.answer, c.how);
    engine::ScopedLogCapture log;
    ASSERT_TRUE(s.engine.loadSceneNow("Preloader"));
    ASSERT_TRUE(s.runUntil([&] { return s.hub() && s.hub()->isInit; }));
    s.referrer->waitForAnswers();
    // Only the case without an answer has a wait. With a limit of 8 s the window must still be
    // closed after 7.9 s and, by the check below, open no later than 8.4 s. The other cases skip
    // this and have half a second from the start.
    if (c.earliestConsent > 0) {
        s.run(c.earliestConsent - 0.1);
        EXPECT_EQ(s.window("AdsRequest"), nullptr) << "opened before the referrer's time was up";
    }
    ASSERT_TRUE(s.runUntil([&] { return s.window("AdsRequest") != nullptr; }, 0.5));
    EXPECT_EQ(log->count(c.logLine), 1) << c.logLine;
    // In the NoAnswer case the scripted text does name the offerwall, but it is never delivered,
    // so the record must not claim it and no install event may be sent.
    EXPECT_EQ(s.hub()->userData->reffererInfo->isOfferwall(), c.offerwall);
    EXPECT_EQ(s.eventCount("install_event"), c.offerwall ? 1 : 0);
    EXPECT_EQ(s.scene(), "Preloader");

    s.run(0.6);
    s.tap("AdsRequest/Panel/No");
    ASSERT_TRUE(s.runUntil([&] { return inMain(s); }, 2.0));
    EXPECT_EQ(AdConsent::stored(s.engine.preferences()), AdConsent::kDeclined);
}

// The Error and Exception cases differ in the flag that ends up in the logged text as False or
// True. The lambda turns each name into part of the test's name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Answers, NewPlayer,
    ::testing::Values(
        NewPlayerCase{"Store", ScriptedInstallReferrer::referrer("utm_source=google-play&utm_medium=organic"),
                      ScriptedInstallReferrer::Answer::Immediately, false, "utm_source=google-play&utm_medium=organic",
                      0},
        NewPlayerCase{"Error", ScriptedInstallReferrer::error("no install referrer"),
                      ScriptedInstallReferrer::Answer::Immediately, false,
                      "Deferred Deep Link Error!\nno install referrer\nIs Exception: False", 0},
        NewPlayerCase{"Exception", ScriptedInstallReferrer::error("service died", true),
                      ScriptedInstallReferrer::Answer::OwnThread, false,
                      "Deferred Deep Link Error!\nservice died\nIs Exception: True", 0},
        NewPlayerCase{"NoAnswer", ScriptedInstallReferrer::referrer("src=offerwall&player_id=P1"),
                      ScriptedInstallReferrer::Answer::Never, false,
                      "Preloader: the install referrer did not answer within 8 seconds; going on without it",
                      Preloader::kAnswerTimeoutSeconds}),
    [](const ::testing::TestParamInfo<NewPlayerCase>& param) { return std::string(param.param.name); });

// Samples the bar after each frame and records only the changes, then checks the size of the steps
// and the time between them. The steps are random, so the checks are limits and not exact values.
TEST(StartupScenario, TheLoadingBarFillsInRandomStepsAndStopsFull) {
    Startup s;
    ASSERT_TRUE(s.engine.loadSceneNow("Preloader"));
    const engine::UiImage* bar = s.preloader()->preloader.get();
    ASSERT_NE(bar, nullptr);
    // The first entry is the fill before a frame has run, so step i is the difference between
    // entries i and i - 1, and `times` stays parallel to `fills`.
    std::vector<float> fills{bar->fillAmount};
    std::vector<double> times{0.0};
    double now = 0.0;
    // The cap of 300 frames is five seconds; a bar that stalls ends the loop and fails the check
    // for full below.
    for (int i = 0; i < 300 && bar->fillAmount < 1.0f; ++i) {
        s.frame();
        now += startup_test::kFrame;
        if (bar->fillAmount != fills.back()) {
            fills.push_back(bar->fillAmount);
            times.push_back(now);
        }
    }
    ASSERT_FLOAT_EQ(fills.back(), 1.0f);
    // Five entries are four steps. A step is at most 0.3, so from an empty bar three steps reach
    // no more than 0.9 and a fourth is needed.
    ASSERT_GE(fills.size(), 5u) << "at least 4 steps";
    for (std::size_t i = 1; i < fills.size(); ++i) {
        const float step = fills[i] - fills[i - 1];
        EXPECT_LE(step, 0.3f + 1e-5f);
        // From 0.95, for example, the last step can only be 0.05, so the lower limit of 0.1 is not
        // applied to it.
        if (i + 1 < fills.size()) {
            EXPECT_GE(step, 0.1f - 1e-5f) << "only the last step is cut at full";
        }
        // The first wait starts in the start hook, and the frame it starts in counts towards it.
        if (i > 2) {
            // 0.15 s is nine frames. The small allowance absorbs the rounding that builds up from
            // adding frame times.
            EXPECT_GE(times[i] - times[i - 1], 0.15 - 1e-6);
        }
    }
    // Another second shows that no later step pushes the fill past 1 or starts it over.
    s.run(1.0);
    EXPECT_FLOAT_EQ(bar->fillAmount, 1.0f);
}

// The first start leaves a saved profile behind, which is what makes the second one a returning
// player's: no referrer is fetched, no consent window opens, and Main depends on the ad instead.
TEST(StartupScenario, ALaterStartShowsTheAppOpenAdOnceLoadedAndOpensMainWhenItCloses) {
    const auto dir = startup_test::freshDataDir();
    firstStartDone(dir);
    Startup s(dir);
    // The ad stays up until the test closes it, so the time before and after closing can be looked
    // at separately.
    s.network->scriptShow(AdFormat::AppOpen, ScriptedShow::stayOpen());
    engine::ScopedLogCapture log;
    ASSERT_TRUE(s.engine.loadSceneNow("Preloader"));
    ASSERT_TRUE(s.runUntil([&] { return s.appOpenShows() == 1; }));
    EXPECT_FALSE(s.hub()->isNewUser);
    EXPECT_EQ(log->count("New User"), 0);
    EXPECT_EQ(s.referrer->fetches(), 0);
    // Longer than the eight-second limit on waiting for an ad to load: once the ad is showing,
    // that limit must no longer open Main.
    s.run(10.0);
    EXPECT_EQ(s.scene(), "Preloader") << "Main waits while the ad is on screen";
    EXPECT_EQ(s.window("AdsRequest"), nullptr);

    ASSERT_TRUE(s.network->closeShownAd());
    ASSERT_TRUE(s.runUntil([&] { return inMain(s); }, 1.0));
}

TEST(StartupScenario, AnAppOpenAdAlreadyLoadedIsShownAtOnce) {
    const auto dir = startup_test::freshDataDir();
    firstStartDone(dir);
    Startup s(dir);
    s.network->scriptShow(AdFormat::AppOpen, ScriptedShow::stayOpen());
    // The services came up before the preloader (it was opened again): its ad has loaded meanwhile.
    engine::GameObject& kept = s.engine.createObject("GameManager");
    GameManager& hub = kept.addComponent<GameManager>();
    kept.addComponent<SingletonGameObject>();
    hub.init();
    // Waiting for the ad itself, and not just for the hub, is what sets up the case: when the
    // preloader starts, there is nothing left to load.
    ASSERT_TRUE(s.runUntil([&] { return hub.isInit && hub.adManager->AppOpenAd()->IsAdAvailable(); }));

    ASSERT_TRUE(s.engine.loadSceneNow("Preloader"));
    s.frame();
    // A single frame has run since the scene loaded, so the ad was not shown by way of a wait.
    EXPECT_EQ(s.appOpenShows(), 1);
    s.frame();
    // The preloader scene brings a hub of its own; after the second frame only one may be left, or
    // two sets of services would be running.
    EXPECT_EQ(s.engine.findObjectsOfType<GameManager>(true).size(), 1u) << "the scene's copy of the hub goes";
    ASSERT_TRUE(s.network->closeShownAd());
    ASSERT_TRUE(s.runUntil([&] { return inMain(s); }, 1.0));
}

// The two ways to end up without an ad: the load fails, so nothing can be shown, or the load
// succeeds and showing it fails. Each case sets exactly one of the flags.
struct ReturningCase {
    const char* name;
    bool loadFails;
    bool presentFails;

    friend void PrintTo(const ReturningCase& c, std::ostream* out) { *out << c.name; }
};

class ReturningPlayerWithoutAd : public ::testing::TestWithParam<ReturningCase> {};

TEST_P(ReturningPlayerWithoutAd, GoesStraightOnToMain) {
    const ReturningCase c = GetParam();
    const auto dir = startup_test::freshDataDir();
    firstStartDone(dir);
    Startup s(dir);
    if (c.loadFails) s.network->scriptLoad(AdFormat::AppOpen, ScriptedLoad::fail(3, "No fill"));
    if (c.presentFails) s.network->scriptShow(AdFormat::AppOpen, ScriptedShow::fail(0, "Internal"));
    ASSERT_TRUE(s.engine.loadSceneNow("Preloader"));
    ASSERT_TRUE(s.runUntil([&] { return s.hub() && s.hub()->isInit; }));
    // The ad's answer comes within a few frames; Main follows it at once.
    ASSERT_TRUE(s.runUntil([&] { return inMain(s); }, 0.2));
    EXPECT_EQ(s.eventCount("ShowAppOpenAd"), 0);
    // The event has to name the stage that failed, and be sent once.
    EXPECT_EQ(s.eventCount(c.loadFails ? "FailedLoadAppOpenAd" : "FailedPresentAppOpenAd"), 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ReturningPlayerWithoutAd,
                         ::testing::Values(ReturningCase{"LoadFails", true, false},
                                           ReturningCase{"PresentFails", false, true}),
                         [](const ::testing::TestParamInfo<ReturningCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(StartupScenario, AnAppOpenAdThatNeverLoadsIsWaitedForEightSecondsOfRealTime) {
    const auto dir = startup_test::freshDataDir();
    firstStartDone(dir);
    // Callbacks are only delivered while the services start; the app-open ad's load then never answers.
    Startup s(dir, platform::ScriptedDelivery::Manual);
    ASSERT_TRUE(s.engine.loadSceneNow("Preloader"));
    // The condition does work as well as test: each time `runUntil` evaluates it, the waiting
    // callbacks are delivered so that the services can finish starting. Once `runUntil` returns,
    // nothing delivers them any more, and the ad's load stays unanswered.
    ASSERT_TRUE(s.runUntil([&] {
        s.network->deliverPending();
        return s.hub() && s.hub()->isInit;
    }));
    // With scaled time stopped, only a wait measured in real time can still run out.
    s.engine.setTimeScale(0.0f);
    // Main must not be open after 7.9 s and must be by 8.1 s.
    s.run(Preloader::kAnswerTimeoutSeconds - 0.1);
    EXPECT_EQ(s.scene(), "Preloader");
    ASSERT_TRUE(s.runUntil([&] { return inMain(s); }, 0.2));
    EXPECT_EQ(s.appOpenShows(), 0);
    // A load that answers after all is no reason to show anything.
    s.network->deliverPending();
    // Half a second of frames gives the late answer time to take effect if it were going to; Main
    // is already open, and an ad now would interrupt the player.
    s.run(0.5);
    EXPECT_EQ(s.appOpenShows(), 0);
}

// One broken state of the English text table. An empty `text` leaves the file out of the mirrored
// resources; otherwise it replaces the file's contents.
struct TableCase {
    const char* name;
    std::optional<std::string> text;  // the English table; none: missing
    const char* logged;               // part of the error line written at start-up

    friend void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }
};

class BrokenLocalisation : public ::testing::TestWithParam<TableCase> {};

TEST_P(BrokenLocalisation, StartUpGoesOnToMainShowingTheTextIdentifiers) {
    const TableCase c = GetParam();
    Startup s;
    // The engine is pointed at a copy of the resources in which only this table differs. That has
    // to happen before the first scene loads, because the table is read during start-up.
    s.engine.setResourceRoot(
        testsupport::mirrorResources(KESTREL_RESOURCE_DIR, {{"config/Localization/Local_English.json", c.text}}));
    engine::ScopedLogCapture log;
    ASSERT_TRUE(s.engine.loadSceneNow("Splash"));
    s.run(3.1);
    ASSERT_EQ(s.scene(), "Preloader");
    ASSERT_TRUE(s.runUntil([&] { return s.hub() && s.hub()->isInit; })) << "the start-up stopped";
    ASSERT_TRUE(s.runUntil([&] { return s.window("AdsRequest") != nullptr; }, 0.5));
    // The identifier stands in for the text. In the Damaged case the table does begin with a
    // readable entry for this very label, yet the label must not show "OK": a table that does not
    // parse as a whole is not used in part.
    EXPECT_EQ(s.engine.find("Canvas/AdsRequest/Panel/Ok/Label")->getComponent<engine::UiText>()->text,
              "ads_request_ok");
    int errors = 0;
    for (const auto& entry : log->entries())
        if (entry.level == engine::LogLevel::Error && entry.line.find("Localization Error!") != std::string::npos) {
            // Only localisation errors are counted. Several labels ask for texts in this window
            // alone, so an error for each lookup would push the count above one.
            ++errors;
            EXPECT_NE(entry.line.find(c.logged), std::string::npos) << entry.line;
        }
    EXPECT_EQ(errors, 1) << "one line for the table, none for each text";

    s.run(0.6);
    s.tap("AdsRequest/Panel/No");
    ASSERT_TRUE(s.runUntil([&] { return inMain(s); }, 2.0));
    s.frame();
    // Main's first window must open as well, which shows that the missing texts do not stop the
    // flow later on, and its label falls back in the same way.
    ASSERT_NE(s.engine.find("Canvas/StartLevel"), nullptr);
    EXPECT_EQ(s.engine.find("Canvas/StartLevel/Panel/Play/Label")->getComponent<engine::UiText>()->text,
              "start_level_play");
}

// The three cases fail at different points: no file, JSON cut off in the middle, and well-formed
// JSON whose value is a number where a text belongs.
INSTANTIATE_TEST_SUITE_P(
    Tables, BrokenLocalisation,
    ::testing::Values(TableCase{"Missing", std::nullopt, "English does not have a .txt resource!"},
                      TableCase{"Damaged", std::string(R"({"ads_request_ok": "OK", "start_level_play": )"), "English"},
                      TableCase{"NotTexts", std::string(R"({"ads_request_ok": 7})"), "English"}),
    [](const ::testing::TestParamInfo<TableCase>& param) { return std::string(param.param.name); });
