// The offer windows of an offerwall player: each tap reports an offer behind the "Loader" window, and the
// end of the report, whatever it was, moves the game on exactly once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "game/GameSetup.h"
#include "game/analytics/OfferMoreLevels.h"
#include "game/analytics/OfferNoLevels.h"
#include "game/analytics/ReffererInfo.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/SaveState.h"
#include "game/data/UserData.h"
#include "game/data/UserProfileCordova.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/PopUpManager.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/ScriptedAnalytics.h"
#include "platform/http/ScriptedHttpClient.h"
#include "platform/launcher/ScriptedAppLauncher.h"

using platform::ScriptedHttpClient;

namespace {

constexpr double kFrame = 1.0 / 60.0;
// Serves as the expected start of each report's URL. The scripted client takes the requests, so
// nothing has to listen at this address.
constexpr const char* kEndpoint = "http://127.0.0.1:9";

std::filesystem::path freshDataDir() {
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("kestrel_offers_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The hub with its real modules over scripted services, a canvas and a window manager with the offer
// windows' templates, and an offerwall player at level 11.
class OfferWindows : public ::testing::Test {
protected:
    // The whole setup is done here, in an order that matters: components are registered before
    // objects are made, scripted services are installed before the hub starts, and the canvas and
    // the window manager follow once the hub is ready.
    OfferWindows() : engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, freshDataDir()}) {
        engine::log::setConsoleEnabled(false);
        registerGameComponents(engine.components());

        ScriptedPlatform services = makeScriptedPlatform();
        analytics = services.analytics;
        launcher = services.launcher;
        // Held means that a request gets no answer until releaseHeld is called, which lets a test
        // look at the windows while a report is still running.
        auto client = std::make_unique<ScriptedHttpClient>(ScriptedHttpClient::Answer::Held);
        // Taken before the move, because the bundle owns the client from then on. The pointer is
        // only borrowed and must not be deleted here.
        http = client.get();
        services.bundle->postbackHttp = std::move(client);
        services.bundle->postbackEndpoint = kEndpoint;
        services.install();

        hub = &GameManager::Instance();
        engine.dontDestroyOnLoad(hub->gameObject());
        hub->init();
        // At most 600 frames, ten seconds of game time, so a hub that never gets ready fails the
        // check below instead of hanging the run.
        for (int i = 0; i < 600 && !hub->isInit; ++i) frame();
        // The fatal ASSERT form returns from the function and cannot be used in a constructor, so
        // a failure here is reported and the setup goes on.
        EXPECT_TRUE(hub->isInit);
        // The id P1 comes back as playerId in the report's URL. Level 11 is the one being played,
        // which makes 10 completed levels in the window's text.
        hub->userData->reffererInfo->parse("src=offerwall&player_id=P1");
        hub->userData->level = 11;

        engine.createObject("Canvas").addComponent<engine::Canvas>();
        engine::GameObject& managerObject = engine.createObject(PopUpManager::kObjectName);
        auto& factory = managerObject.addComponent<FactoryPanel>();
        factory.prefabs = {"prefabs/Panels/OfferMoreLevels", "prefabs/Panels/OfferNoMoreLevels",
                           "prefabs/Panels/NoMoreLevels", "prefabs/Panels/Loader"};
        windows = &managerObject.addComponent<PopUpManager>();
        windows->factory = &factory;
        // Counts the requests to go on to the next level, which is how the tests prove that it
        // happens exactly once.
        hub->_GlobalEventDispatcher.addEventListener(
            GameEvents::LOADNEXTLEVEL,
            GameManagerEvents::fromCallable(&nextLevels, [this](GameEvent&) { ++nextLevels; }));
        frame();
        // Drops the events recorded during startup, so count() sees only those that the test
        // itself causes.
        analytics->clear();
    }

    using GameManagerEvents = EventDispatcher::EventDelegate;

    void frame() { engine.tick(kFrame); }
    // Rounds to whole frames: 0.6 s gives 36. A plain cast could lose a frame when the division
    // lands just below the whole number.
    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) frame();
    }
    BaseWindow* open(const char* name) {
        BaseWindow* w = windows->show(name);
        run(0.6);  // faded in: its buttons take presses
        return w;
    }
    // The player's finger on the element, then the button's press animation.
    void tap(const std::string& path) {
        // The path is relative to the canvas. A failed ASSERT leaves only this helper, not the
        // calling test, which then carries on without the tap.
        engine::GameObject* g = engine.find("Canvas/" + path);
        ASSERT_NE(g, nullptr) << path;
        const std::optional<engine::UiBox> box = engine::uiScreenRect(*g);
        ASSERT_TRUE(box.has_value()) << path;
        // The press goes to the UI at a screen position and not to the button itself, so a window
        // lying on top of the button receives it instead.
        engine.ui().pointerDown(engine, box->center());
        engine.ui().pointerUp(engine, box->center());
        run(0.5);
    }
    // A Loader that has begun to close no longer counts, although its object lives on until it has
    // faded out. That is why the tests can expect 0 in the very frame in which a report ends.
    [[nodiscard]] int loadersOpen() const {
        int n = 0;
        for (const auto* w : engine.findObjectsOfType<BaseWindow>())
            n += w->gameObject().name() == FactoryPanel::LOADER && !w->_isDeactiveted ? 1 : 0;
        return n;
    }
    [[nodiscard]] int count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : analytics->eventNames()) n += e == event ? 1 : 0;
        return n;
    }
    // Counts only the calls that start a package; other kinds of launcher call add 0.
    [[nodiscard]] int launches() const {
        int n = 0;
        for (const auto& call : launcher->calls())
            n += call.kind == platform::ScriptedAppLauncher::Call::Kind::LaunchPackage;
        return n;
    }
    [[nodiscard]] const std::vector<OfferInformation>& offers() const {
        return hub->userData->reffererInfo->offerInform;
    }
    // Gives an empty string when no window is current, so a comparison with a name fails cleanly
    // instead of reading through null.
    [[nodiscard]] std::string current() const {
        BaseWindow* w = windows->Current.get();
        return w ? w->gameObject().name() : std::string{};
    }
    // The offers of the profile as the next start would find it.
    [[nodiscard]] std::vector<OfferInformation> savedOffers() const {
        // Loads the profile through the saver and not from the hub's live object, so an offer that
        // was changed in memory but not saved does not show up. A missing profile or missing
        // referrer data gives an empty list.
        const auto saved = hub->saver->Load<UserProfileCordova>("UserData", true);
        if (!saved || !saved->reffererInfo) return {};
        return saved->reffererInfo->offerInform;
    }
    // Answers every request held so far, with what was scripted for it; the answers reach the windows on
    // the next frame.
    void answer() {
        http->releaseHeld();
        frame();
    }

    engine::Engine engine;
    GameManager* hub = nullptr;
    PopUpManager* windows = nullptr;
    platform::ScriptedAnalytics* analytics = nullptr;
    platform::ScriptedAppLauncher* launcher = nullptr;
    ScriptedHttpClient* http = nullptr;
    int nextLevels = 0;
};

// One button with one course of the report. With failedAttempts at 1 the second request succeeds;
// with 3 no attempt succeeds and the offer ends as "error".
struct MoreLevelsCase {
    const char* name;
    const char* button;
    int failedAttempts;  // before the report ends; 3 gives it up
    bool launches;

    friend void PrintTo(const MoreLevelsCase& c, std::ostream* out) { *out << c.name; }
};

class OfferMoreLevelsFlow : public OfferWindows, public ::testing::WithParamInterface<MoreLevelsCase> {};

TEST_P(OfferMoreLevelsFlow, ReportsTheOfferBehindTheLoaderThenPlaysTheNextLevel) {
    const MoreLevelsCase c = GetParam();
    // Queues one 500 answer per failed attempt. Once the script is used up the client's own answer
    // counts as success, which is why the cases with 0 failures script nothing.
    for (int i = 0; i < c.failedAttempts; ++i) http->script({ScriptedHttpClient::status(500, "busy")});
    open(FactoryPanel::OFFER_MORE_LEVELS);
    tap(std::string("OfferMoreLevels/Panel/") + c.button);

    ASSERT_EQ(http->requests().size(), 1u);
    const std::string url = http->requests()[0].url;
    // rfind with position 0 is a test for the start of the string. It stops after
    // "transactionId=", so the id's value is left open, and the rest of the URL is checked
    // separately.
    EXPECT_EQ(url.rfind(std::string(kEndpoint) + "/postback/kestrel?playerId=P1&transactionId=", 0), 0u) << url;
    EXPECT_NE(url.find("&payout=100&offerId=zumlo_1"), std::string::npos) << url;
    EXPECT_EQ(loadersOpen(), 1);
    // The answer is still held, so twenty seconds of frames show that no timer moves the game on
    // without it.
    run(20.0);
    EXPECT_EQ(nextLevels, 0) << "nothing moves on while the report runs";
    EXPECT_EQ(current(), "OfferMoreLevels");

    // With one failure the loop answers the 500 once and runs 5 s, in which the second request
    // goes out. With three failures it answers three times and leaves after the third, since no
    // pause follows the last attempt.
    for (int i = 0; i < c.failedAttempts && i < 3; ++i) {
        answer();
        if (i == 2) break;  // given up: the report has ended
        EXPECT_EQ(nextLevels, 0);
        EXPECT_EQ(loadersOpen(), 1) << "the Loader covers the pause before the next attempt";
        run(5.0);
    }
    // The last answer, a success, is still due unless all three attempts have failed.
    if (c.failedAttempts < 3) answer();
    // Three attempts are the ceiling: 0 failures give 1 request, 1 failure gives 2, and 3 failures
    // give 3 and not 4.
    EXPECT_EQ(http->requests().size(), static_cast<std::size_t>(std::min(c.failedAttempts + 1, 3)));

    // Checked right after the frame that delivered the last answer, so the Loader and the game
    // must react in that same frame.
    EXPECT_EQ(loadersOpen(), 0);
    EXPECT_EQ(nextLevels, 1);
    EXPECT_TRUE(windows->Current.get() == nullptr || windows->Current->_isDeactiveted) << "the offer window closes";
    ASSERT_EQ(offers().size(), 1u);
    EXPECT_EQ(offers()[0].status, c.failedAttempts < 3 ? "complete" : "error");
    EXPECT_EQ(count(c.failedAttempts < 3 ? "OfferPayComplete" : "OfferPayError"), 1);
    // The partner's game opens even when the report was given up: OtherGameGivenUp ends as "error"
    // and still expects one launch.
    EXPECT_EQ(launches(), c.launches ? 1 : 0);
    run(1.0);
    // After another second the fade-out is over and the window's object must be gone, not just
    // hidden.
    EXPECT_EQ(engine.find("Canvas/OfferMoreLevels"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Buttons, OfferMoreLevelsFlow,
                         ::testing::Values(MoreLevelsCase{"Play", "Play", 0, false},
                                           MoreLevelsCase{"OtherGame", "OtherGame", 0, true},
                                           MoreLevelsCase{"PlayAfterARetry", "Play", 1, false},
                                           MoreLevelsCase{"OtherGameGivenUp", "OtherGame", 3, true}),
                         [](const ::testing::TestParamInfo<MoreLevelsCase>& param) {
                             return std::string(param.param.name);
                         });

// A game that ends while the report runs, or right after it, still has the offer and its outcome.
class OfferSaves : public OfferWindows, public ::testing::WithParamInterface<MoreLevelsCase> {};

TEST_P(OfferSaves, TheNewOfferAndItsOutcomeAreOnTheDeviceAtOnce) {
    const MoreLevelsCase c = GetParam();
    for (int i = 0; i < c.failedAttempts; ++i) http->script({ScriptedHttpClient::status(500, "busy")});
    open(FactoryPanel::OFFER_MORE_LEVELS);
    tap(std::string("OfferMoreLevels/Panel/") + c.button);
    // The request is still held at this point, so the offer must have been written before the
    // outcome of its report was known.
    EXPECT_EQ(savedOffers(), (std::vector<OfferInformation>{{1, "create"}})) << "saved when it is made";

    // For GivenUp the saved status reads "create", "create", "error" over the three rounds. A
    // failed attempt that will be repeated leaves the status alone.
    for (int i = 0; i < c.failedAttempts; ++i) {
        answer();
        EXPECT_EQ(savedOffers(), (std::vector<OfferInformation>{{1, i < 2 ? "create" : "error"}}))
            << "attempt " << i + 1;
        run(5.0);
    }
    if (c.failedAttempts < 3) answer();
    EXPECT_EQ(nextLevels, 1);
    EXPECT_EQ(savedOffers(), (std::vector<OfferInformation>{{1, c.failedAttempts < 3 ? "complete" : "error"}}))
        << "saved when its status changes";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, OfferSaves,
                         ::testing::Values(MoreLevelsCase{"Complete", "Play", 0, false},
                                           MoreLevelsCase{"CompleteAfterARetry", "OtherGame", 1, true},
                                           MoreLevelsCase{"GivenUp", "Play", 3, false}),
                         [](const ::testing::TestParamInfo<MoreLevelsCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(OfferWindows, TheNoMoreLevelsOfferIsSavedWhenMadeAndWhenItEnds) {
    // A 204, which has no body, counts as success just as well: one answer is enough for
    // "complete".
    http->script({ScriptedHttpClient::status(204)});
    open(FactoryPanel::OFFER_NO_MORE_LEVELS);
    tap("OfferNoMoreLevels/Panel/OtherGame");
    EXPECT_EQ(savedOffers(), (std::vector<OfferInformation>{{1, "create"}}));
    answer();
    EXPECT_EQ(savedOffers(), (std::vector<OfferInformation>{{1, "complete"}}));
}

TEST_F(OfferWindows, TheLoaderTakesTheSecondTapOfThePlayer) {
    open(FactoryPanel::OFFER_MORE_LEVELS);
    tap("OfferMoreLevels/Panel/Play");
    // The same spot is now covered by the Loader that the first tap opened, so the press never
    // gets to the button and no second request is made.
    tap("OfferMoreLevels/Panel/Play");
    EXPECT_EQ(http->requests().size(), 1u);
}

TEST_F(OfferWindows, TwoReportsBeforeTheWindowClosesPlayTheNextLevelOnce) {
    // The handlers are called directly below because a second tap would end on the Loader. The
    // cast relies on the template carrying an OfferMoreLevels window.
    auto* window = static_cast<OfferMoreLevels*>(open(FactoryPanel::OFFER_MORE_LEVELS));
    window->onClickPlay();
    window->onClickOtherGanme();
    ASSERT_EQ(http->requests().size(), 2u);
    EXPECT_NE(http->requests()[1].url.find("offerId=zumlo_2"), std::string::npos);
    EXPECT_EQ(loadersOpen(), 2);

    // Releases both held requests at once, so both reports end in this one frame. The one from
    // Play comes first and closes the window, hence one next level and no launch.
    answer();
    EXPECT_EQ(nextLevels, 1);
    EXPECT_EQ(launches(), 0) << "the first report to end decides where the game goes";
    EXPECT_EQ(loadersOpen(), 0) << "each tap's Loader closes with its own report";
    ASSERT_EQ(offers().size(), 2u);
    EXPECT_EQ(offers()[0].status, "complete");
    EXPECT_EQ(offers()[1].status, "complete");

    // The pointer is still good here: only one frame has run since the window began to close, and
    // it lives until its fade-out ends.
    window->onClickPlay();
    EXPECT_EQ(http->requests().size(), 2u) << "a closing window reports nothing";
}

TEST_F(OfferWindows, TheMoreLevelsTextCountsTheLevelsCompleted) {
    open(FactoryPanel::OFFER_MORE_LEVELS);
    const auto* text = engine.find("Canvas/OfferMoreLevels/Panel/Text")->getComponent<engine::UiText>();
    // Level 11 is being played, so 11 - 1 = 10 levels are completed.
    EXPECT_EQ(text->text, "You have completed 10 levels. Your reward is on its way.");
}

TEST_F(OfferWindows, NoMoreLevelsOfferOpensTheNoMoreLevelsWindowAndThePartnerOnceTheReportHasEnded) {
    // Answers are used up in the order of the requests: the tap gets the 204 and the direct call
    // below gets the 404.
    http->script({ScriptedHttpClient::status(204), ScriptedHttpClient::status(404)});
    auto* window = static_cast<OfferNoLevels*>(open(FactoryPanel::OFFER_NO_MORE_LEVELS));
    tap("OfferNoMoreLevels/Panel/OtherGame");
    // Called directly, because the first tap's Loader now lies over the button.
    window->onClickOtherGame();
    ASSERT_EQ(http->requests().size(), 2u) << "every tap reports an offer of its own";
    EXPECT_EQ(loadersOpen(), 2);
    EXPECT_EQ(launches(), 0);

    // Ends the first report and fails the second. The first is enough to open the partner, while
    // the second offer stays at "create" because attempts remain.
    answer();
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(loadersOpen(), 1) << "the failed report keeps its Loader while it tries again";
    ASSERT_EQ(offers().size(), 2u);
    EXPECT_EQ(offers()[0].status, "complete");
    EXPECT_EQ(offers()[1].status, "create");
    // Gives the offer window time to fade out, after which the next window becomes current.
    run(0.6);
    EXPECT_EQ(current(), FactoryPanel::NO_MORE_LEVELS);

    // Long enough for the pause after the 404, so the second attempt is waiting when answer() is
    // called. The script is used up by then, and the attempt succeeds.
    run(5.0);
    answer();
    EXPECT_EQ(offers()[1].status, "complete");
    EXPECT_EQ(loadersOpen(), 0);
    EXPECT_EQ(launches(), 1) << "only the first report to end opens the partner";
    run(0.6);
    // The Loaders and the offer window have been destroyed by now. A second no-more-levels window,
    // opened by the second report, would make this 2.
    EXPECT_EQ(engine.findObjectsOfType<BaseWindow>().size(), 1u) << "one no-more-levels window, nothing else";
    EXPECT_EQ(nextLevels, 0);
}

}  // namespace
