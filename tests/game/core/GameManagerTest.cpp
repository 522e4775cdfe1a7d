/*
 * Drives the GameManager hub through module start-up, the exit dialog, singleton objects and the
 * level limit. Test modules and the hub's ready listener write to one global event list, whose
 * order shows that a module starts only when the one before has signalled. The fixture installs a
 * module factory before it asks for the hub, and the hub's game object lives in the engine made
 * for the test. The last test uses the game's own modules with scripted services instead, and
 * starts twice on one data directory to compare a new player with a returning one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/core/SingletonGameObject.h"
#include "game/data/DatabaseManager.h"
#include "game/data/UserData.h"
#include "platform/adid/ScriptedAdvertisingId.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/analytics/ScriptedAnalytics.h"
#include "platform/launcher/ScriptedAppLauncher.h"

namespace {

// Shared by the modules and the ready listener of a test, so hubWith clears it before building a
// new hub.
std::vector<std::string> events;

// A module that signals inside init(), or later when the test says so.
class TestModule : public Imodule {
public:
    TestModule(std::string name, bool signalsAtOnce) : name_(std::move(name)), atOnce_(signalsAtOnce) {}
    Notification<>& OnInit() override { return onInit_; }
    void init() override {
        events.push_back("init " + name_);
        // Signals before init() returns, so the hub may start the next module while this call is
        // still on the stack.
        if (atOnce_) signal();
    }
    void signal() {
        // Logged before the raise, because the raise can start the next module at once. The other
        // way round, "init Analytics" would appear ahead of "signal Config".
        events.push_back("signal " + name_);
        onInit_.raise();
    }

private:
    std::string name_;
    bool atOnce_;
    Notification<> onInit_;
};

class FakeWindow : public engine::Component, public IPopUp {
public:
    // Public so that a test can play the closing of the window by raising it.
    Notification<> hidden;
    Notification<>& onHideEvent() override { return hidden; }
    engine::Object& popUpObject() override { return gameObject(); }
};

class FakeWindowManager : public engine::Component, public IPopUpHost {
public:
    std::vector<std::string> shown;
    // Points to a window that the engine owns. It is null until the first ShowOnly and must not be
    // used once that window has been destroyed.
    FakeWindow* last = nullptr;
    IPopUp* ShowOnly(const std::string& name) override {
        shown.push_back(name);
        // Makes a new object for every request, so the length of shown equals the number of
        // dialogs opened.
        last = &engine().createObject(name).addComponent<FakeWindow>();
        return last;
    }
};

class GameManagerTest : public ::testing::Test {
protected:
    // The factory is static and captures the fixture. Left in place, it would point to a destroyed
    // fixture when a later test builds a hub.
    void TearDown() override { GameManager::resetModuleFactory(); }

    // Returns the hub without starting it, so a test can open a log capture before calling init().
    // The pairs give name and signalsAtOnce, and made keeps the same order: made[1] is the second
    // module of the list.
    GameManager& hubWith(std::vector<std::pair<std::string, bool>> modules) {
        events.clear();
        made.clear();
        // The list is captured by copy because the factory can run after this function has
        // returned.
        GameManager::setModuleFactory([this, modules](GameManager& hub) {
            for (const auto& [name, atOnce] : modules)
                made.push_back(&hub.addModule(std::make_unique<TestModule>(name, atOnce)));
        });
        GameManager& hub = GameManager::Instance();
        hub.OnInit().add(Delegate<>::fromCallable(this, [] { events.push_back("hub ready"); }));
        return hub;
    }

    engine::Engine engine;
    std::vector<TestModule*> made;
};

}  // namespace

TEST_F(GameManagerTest, InstanceMakesOneHubObjectAndKeepsIt) {
    GameManager& a = GameManager::Instance();
    GameManager& b = GameManager::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.gameObject().name(), "GameManager");
    EXPECT_EQ(engine.find("GameManager"), &a.gameObject());
}

// Each signal arrives inside init(), so the whole chain unwinds within the one call to hub.init()
// and needs no frame. "hub ready" comes last, after the signal of the final module.
TEST_F(GameManagerTest, ModulesThatSignalAtOnceFinishInsideInit) {
    GameManager& hub = hubWith({{"Config", true}, {"Analytics", true}, {"Ads", true}});
    engine::ScopedLogCapture log;
    hub.init();
    EXPECT_EQ(events, (std::vector<std::string>{"init Config", "signal Config", "init Analytics", "signal Analytics",
                                                "init Ads", "signal Ads", "hub ready"}));
    EXPECT_TRUE(hub.isInit);
    EXPECT_EQ(log->count("init"), 1);
}

// Start-up halts at Analytics, then at Ads. The signal from Ads starts Database, which signals at
// once, so the hub becomes ready inside made[2]->signal() without a further call.
TEST_F(GameManagerTest, AModuleStartsOnlyAfterThePreviousOneSignalled) {
    GameManager& hub = hubWith({{"Config", true}, {"Analytics", false}, {"Ads", false}, {"Database", true}});
    hub.init();
    EXPECT_EQ(events, (std::vector<std::string>{"init Config", "signal Config", "init Analytics"}));
    EXPECT_FALSE(hub.isInit);
    made[1]->signal();
    EXPECT_EQ(events.back(), "init Ads");
    EXPECT_FALSE(hub.isInit);
    made[2]->signal();
    EXPECT_TRUE(hub.isInit);
    EXPECT_EQ(events,
              (std::vector<std::string>{"init Config", "signal Config", "init Analytics", "signal Analytics",
                                        "init Ads", "signal Ads", "init Database", "signal Database", "hub ready"}));
}

// The list is cleared after the first start, so anything found in it later would come from the
// second init().
TEST_F(GameManagerTest, SecondInitOnlyLogs) {
    GameManager& hub = hubWith({{"Config", true}});
    hub.init();
    events.clear();
    engine::ScopedLogCapture log;
    hub.init();
    EXPECT_TRUE(events.empty()) << "no module restarts and no second OnInit";
    EXPECT_EQ(log->lines(), (std::vector<std::string>{"init"}));
}

// Follows the dialog count through four presses: the first opens one, the second is ignored while
// it is open, the third opens another after the hidden notification, and the fourth opens a third
// after the window was destroyed without that notification.
TEST_F(GameManagerTest, BackKeyOpensOneExitDialogAtATime) {
    GameManager& hub = GameManager::Instance();
    auto& manager = engine.createObject("PopUpManager").addComponent<FakeWindowManager>();
    engine.tick(0.016);
    engine.input().pressBack();
    engine.tick(0.016);
    // Fatal on failure, because manager.last is dereferenced below and would be null if no dialog
    // had opened.
    ASSERT_EQ(manager.shown, (std::vector<std::string>{"ExitWindow"}));
    engine.input().pressBack();
    engine.tick(0.016);
    EXPECT_EQ(manager.shown.size(), 1u) << "a second press while the dialog is open does nothing";
    manager.last->hidden.raise();
    // Checked without a tick in between: the hub lets go of the dialog as soon as the notification
    // is raised.
    EXPECT_EQ(hub._popUpShow, nullptr);
    engine.input().pressBack();
    engine.tick(0.016);
    EXPECT_EQ(manager.shown.size(), 2u) << "after it closed, the next press opens a new one";
    // A dialog destroyed without telling anyone does not block the next one either.
    engine.destroy(&manager.last->gameObject());
    // This frame passes before the key is pressed, so the destroyed window is gone when the hub
    // decides whether a dialog is open.
    engine.tick(0.016);
    engine.input().pressBack();
    engine.tick(0.016);
    EXPECT_EQ(manager.shown.size(), 3u);
}

// The hub is given one manager, which is then destroyed, and a second object takes over the same
// name. The press must reach the second, so the hub cannot rely on the manager it was handed
// earlier.
TEST_F(GameManagerTest, ExitDialogOpensInTheSceneActiveNow) {
    GameManager& hub = GameManager::Instance();
    engine.dontDestroyOnLoad(hub.gameObject());
    auto& first = engine.createObject("PopUpManager").addComponent<FakeWindowManager>();
    hub.setPopUpManager(&first, &first);
    // Destroyed at once, so that no two objects named "PopUpManager" exist together.
    engine.destroyImmediate(&first.gameObject());
    auto& second = engine.createObject("PopUpManager").addComponent<FakeWindowManager>();
    engine.tick(0.016);
    engine.input().pressBack();
    engine.tick(0.016);
    EXPECT_EQ(second.shown.size(), 1u);
}

TEST_F(GameManagerTest, SecondSingletonGameObjectDestroysItsOwnObject) {
    engine.components().add<SingletonGameObject>("SingletonGameObject");
    engine::GameObject& first = engine.createObject("Keep");
    first.addComponent<SingletonGameObject>();
    engine::GameObject& second = engine.createObject("Copy");
    second.addComponent<SingletonGameObject>();
    // The refs are taken before the tick because they turn false once their object is destroyed,
    // whereas a plain reference to it could no longer be used.
    engine::Ref<engine::GameObject> a = &first, b = &second;
    engine.tick(0.016);
    EXPECT_TRUE(a);
    EXPECT_TRUE(first.survivesSceneLoad());
    EXPECT_FALSE(b);
}

// Tests the boundary: a level equal to kLastLevel is still within the game, and one nextLevel()
// beyond it counts as past the maximum.
TEST_F(GameManagerTest, MaxLevelIsPassedAfterTheTenth) {
    GameManager& hub = GameManager::Instance();
    ASSERT_NE(hub.userData, nullptr) << "the hub always has a profile";
    hub.userData->level = GameManager::kLastLevel;
    EXPECT_FALSE(hub.checkMaxLevel());
    hub.userData->nextLevel();
    EXPECT_TRUE(hub.checkMaxLevel());
}

namespace {
// Some modules signal from callbacks of outside services, a few frames later. Scripted services answer on
// the frame loop, so the virtual clock decides everything.
bool startUp(engine::Engine& engine, GameManager& hub) {
    // The services go in before init(), since modules may call them as soon as they start.
    makeScriptedPlatform().install();
    hub.init();
    // At most 1200 frames of 1/60 second, that is 20 seconds of virtual time. A service that never
    // answers thus ends in a failed assertion instead of an endless loop.
    for (int frame = 0; frame < 20 * 60 && !hub.isInit; ++frame) engine.tick(1.0 / 60.0);
    return hub.isInit;
}
}  // namespace

// The data directory is what links the two runs: the first saves level 2, and the second must find
// it and not count as a new user.
TEST(GameManagerModules, TheGamesModulesStartANewPlayerThenAReturningOne) {
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "hub-modules";
    // A profile left by an earlier run of the test would make the first player a returning one.
    std::filesystem::remove_all(dir);
    {
        // Scoped so that this engine is destroyed before the second one is made, as happens when a
        // game is quit and started again.
        engine::Engine engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, dir});
        GameManager& hub = GameManager::Instance();
        ASSERT_TRUE(startUp(engine, hub));
        EXPECT_TRUE(hub.isNewUser);
        EXPECT_EQ(hub.userData->level, 1);
        EXPECT_TRUE(std::filesystem::exists(dir / "UserData"));
        hub.userData->nextLevel();
        hub.database->SaveUserData(false, {}, {});
    }
    engine::Engine engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, dir});
    GameManager& hub = GameManager::Instance();
    ASSERT_TRUE(startUp(engine, hub));
    EXPECT_FALSE(hub.isNewUser);
    EXPECT_EQ(hub.userData->level, 2);
}
