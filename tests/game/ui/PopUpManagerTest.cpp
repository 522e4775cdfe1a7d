/*
 * Drives the window manager through a harness that runs an engine, a canvas, a factory and the
 * hub. Windows are requested, frames are run for a set time, and the tests then look at the
 * current window, the queue and the objects left alive. A closing window fades for half a second,
 * then reports on the hub's dispatcher, and the manager brings up the next one. Many checks
 * therefore come in pairs, just before and just after that half second. The later tests cover
 * scene changes, the back key, texts, and the exit dialog that holds the queue.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "game/core/BoardEvent.h"
#include "game/core/GameEvents.h"
#include "game/data/LocalizationManager.h"
#include "game/ui/WindowHarness.h"

using uiharness::WindowHarness;

namespace {

// Counts a window's onHide calls without being a scene object itself.
struct HideCounter {
    int calls = 0;
    // The callback holds a pointer to this counter, so the counter has to stay in place until the
    // window has closed.
    void listenTo(BaseWindow& w) {
        w.addOnHide(Delegate<>::fromCallable(this, [this] { ++calls; }));
    }
};

class PopUpManagerTest : public ::testing::Test {
protected:
    WindowHarness h;
};

}  // namespace

TEST_F(PopUpManagerTest, ShowWhileIdleActivatesAtOnce) {
    // Sounds are compared with a count taken beforehand, so whatever was played earlier does not
    // matter.
    const int before = h.windowSounds();
    BaseWindow* first = h.manager->show("First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(h.manager->Current.get(), first);
    EXPECT_TRUE(h.manager->windowQueue.empty());
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_TRUE(first->isVisible);
    EXPECT_EQ(h.windowSounds(), before + 1);
    EXPECT_EQ(first->gameObject().parent(), h.canvas);
    EXPECT_FLOAT_EQ(first->transform().localPosition().z, 0.0f);
}

TEST_F(PopUpManagerTest, FadesInOverHalfASecondAndThenDimsAndShowsTheBackdrop) {
    BaseWindow* first = h.manager->show("First");
    engine::UiImage* backdrop = first->fade.get();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FLOAT_EQ(first->canvasGroup->alpha, 0.0f);
    EXPECT_FLOAT_EQ(backdrop->color.a, 1.0f);
    EXPECT_FLOAT_EQ(backdrop->fadeMultiplier, 0.0f);
    // A fifth of the half-second fade has passed, so alpha is near 0.2 and the limits of 0.1 and
    // 0.3 leave room for a frame more or less. The backdrop already has its multiplier but is not
    // switched on yet.
    h.run(0.1);
    EXPECT_FLOAT_EQ(backdrop->fadeMultiplier, first->countFade);
    EXPECT_GT(first->canvasGroup->alpha, 0.1f);
    EXPECT_LT(first->canvasGroup->alpha, 0.3f);
    EXPECT_FALSE(backdrop->gameObject().activeSelf());
    // 0.55 s in total, just past the end of the fade-in, which is when the backdrop is switched
    // on.
    h.run(0.45);
    EXPECT_FLOAT_EQ(first->canvasGroup->alpha, 1.0f);
    EXPECT_TRUE(backdrop->gameObject().activeSelf());
}

TEST_F(PopUpManagerTest, ShowWhileCurrentWaitsForTheCurrentToFadeOut) {
    BaseWindow* first = h.manager->show("First");
    h.run(0.6);
    // Taken while the window is alive: the raw pointer dangles once the window is destroyed, while
    // the Ref can still be asked.
    engine::Ref<BaseWindow> firstRef = first;
    BaseWindow* second = h.manager->show("Second");
    EXPECT_EQ(h.manager->Current.get(), first);
    EXPECT_TRUE(first->_isDeactiveted);
    EXPECT_FALSE(second->gameObject().activeSelf());
    // At 0.45 s the fade-out is not over and the second window must still wait; the 0.1 s that
    // follows takes it past the half second.
    h.run(0.45);
    EXPECT_FALSE(second->isVisible);
    h.run(0.1);
    EXPECT_EQ(h.manager->Current.get(), second);
    EXPECT_TRUE(second->isVisible);
    EXPECT_FALSE(firstRef.alive());
}

TEST_F(PopUpManagerTest, TheNewestPendingRequestIsShownFirst) {
    BaseWindow* current = h.manager->show("First");
    h.run(0.6);
    HideCounter closes;
    closes.listenTo(*current);
    // Each show() puts its window at the front of the queue, so after these two calls the order is
    // b, a. The first call starts closing the current window, and the second must not close it
    // again.
    BaseWindow* a = h.manager->show("First");
    BaseWindow* b = h.manager->show("Second");
    ASSERT_EQ(h.manager->windowQueue.size(), 2u);
    EXPECT_EQ(h.manager->windowQueue[0].get(), b);
    h.run(0.6);
    EXPECT_EQ(closes.calls, 1);
    EXPECT_EQ(h.manager->Current.get(), b);
    // With b closed, the older request a gets its turn; it was put back, not dropped.
    b->OnDeactivated(false);
    h.run(0.6);
    EXPECT_EQ(h.manager->Current.get(), a);
}

TEST_F(PopUpManagerTest, AddWindowQueuesBehindEverythingOnceAndShowsNothing) {
    BaseWindow* current = h.manager->show("First");
    BaseWindow* pending = h.manager->show("Second");
    h.manager->AddWindow("First");
    BaseWindow* last = h.manager->windowQueue.back().get();
    // This window is already in the queue, so adding it again must change nothing: the size stays
    // at 2.
    h.manager->AddWindow(last);
    ASSERT_EQ(h.manager->windowQueue.size(), 2u);
    EXPECT_EQ(h.manager->windowQueue[0].get(), pending);
    EXPECT_FALSE(last->gameObject().activeSelf());
    EXPECT_EQ(h.manager->Current.get(), current);
}

TEST_F(PopUpManagerTest, ShowOnlyOnTopLeavesCurrentAndQueueAlone) {
    BaseWindow* current = h.manager->show("First");
    h.run(0.6);
    h.manager->AddWindow("Second");
    const engine::Ref<BaseWindow> queued = h.manager->windowQueue.front();
    BaseWindow* top = h.manager->ShowOnly("Second", false);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->showOnly);
    EXPECT_TRUE(top->isVisible);
    // The last child of the canvas is drawn over its siblings, which is what puts this window on
    // top.
    EXPECT_EQ(top->gameObject().siblingIndex(), h.canvas->childCount() - 1);
    h.run(0.6);
    // Closing a window opened by ShowOnly must not count as the current one closing, or the queued
    // window would come up while the first is still there.
    top->OnDeactivated(false);
    h.run(0.6);
    EXPECT_EQ(h.manager->Current.get(), current);
    ASSERT_EQ(h.manager->windowQueue.size(), 1u);
    EXPECT_EQ(h.manager->windowQueue.front(), queued);
    EXPECT_TRUE(current->isVisible);
}

TEST_F(PopUpManagerTest, DeactivatingTwiceFadesOutAndSoundsOnce) {
    BaseWindow* first = h.manager->show("First");
    h.run(0.6);
    HideCounter hides;
    hides.listenTo(*first);
    const int before = h.windowSounds();
    first->OnDeactivated(false);
    first->OnDeactivated(false);
    // The sound belongs to the start of the close, so it has been counted before any frame runs.
    // The second call must add nothing, neither here nor when the fade-out ends.
    EXPECT_EQ(h.windowSounds(), before + 1);
    h.run(0.6);
    EXPECT_EQ(hides.calls, 1);
    EXPECT_EQ(h.windowSounds(), before + 1);
}

TEST_F(PopUpManagerTest, ClosingDuringTheFadeInNeverMakesTheWindowInteractive) {
    BaseWindow* first = h.manager->show("First");
    const engine::Ref<BaseWindow> ref = first;
    h.run(0.2);
    first->OnDeactivated(false);
    engine::UiImage* backdrop = first->fade.get();
    // 0.65 s after opening, a fade-in still running would have switched the backdrop on. The
    // fade-out is only 0.45 s old, so the window and the backdrop pointer are still valid.
    h.run(0.45);
    // Still alive for the end of its fade-out; the backdrop was never switched on.
    ASSERT_TRUE(ref.alive());
    EXPECT_FALSE(backdrop->gameObject().activeSelf());
}

TEST_F(PopUpManagerTest, ForcedShowClosesTheCurrentAtOnce) {
    BaseWindow* first = h.manager->show("First");
    h.run(0.6);
    BaseWindow* second = h.manager->show("Second", true);
    EXPECT_EQ(h.manager->Current.get(), second);
    EXPECT_TRUE(second->isVisible);
    // The object is marked but not yet freed, as no frame has run since, so first can still be
    // read.
    EXPECT_TRUE(first->gameObject().isDestroyRequested());
}

TEST_F(PopUpManagerTest, ForcedDeactivationRunsOnHideBeforeItReturns) {
    BaseWindow* first = h.manager->show("First");
    h.run(0.2);
    BaseWindow* second = nullptr;
    h.manager->AddWindow("Second");
    second = h.manager->windowQueue.front().get();
    // Starts as true so that the test also fails when the callback does not run at all.
    bool nextWasActiveWhenHidden = true;
    first->addOnHide(
        Delegate<>::fromCallable(&nextWasActiveWhenHidden, [&] { nextWasActiveWhenHidden = second->isVisible; }));
    const engine::Ref<BaseWindow> firstRef = first;
    first->OnDeactivated(true);
    // onHide ran inside the call, before the bus moved the queue on; then the next window came up.
    EXPECT_FALSE(nextWasActiveWhenHidden);
    EXPECT_EQ(h.manager->Current.get(), second);
    EXPECT_TRUE(second->isVisible);
    EXPECT_FALSE(first->isVisible);
    EXPECT_TRUE(first->gameObject().isDestroyRequested());
    // A second forced close of the same window must not move the queue on again.
    h.manager->AddWindow("First");
    // The window is still in memory because no frame has run. If this call moved the queue on
    // again, Second would lose its place and the queue would be empty.
    first->OnDeactivated(true);
    EXPECT_EQ(h.manager->Current.get(), second);
    EXPECT_EQ(h.manager->windowQueue.size(), 1u);
    // One frame is enough to carry out the requested destruction.
    h.frame();
    EXPECT_FALSE(firstRef.alive());
}

TEST_F(PopUpManagerTest, HideAndShowBringsTheHiddenWindowBackWithItsFadeInAndSound) {
    BaseWindow* first = h.manager->show("First");
    const engine::Ref<BaseWindow> ref = first;
    h.run(0.6);
    BaseWindow* second = h.manager->HideAndShow("Second");
    // The new window goes to the front and the hidden one right behind it, so it returns as soon
    // as the new one closes.
    ASSERT_EQ(h.manager->windowQueue.size(), 2u);
    EXPECT_EQ(h.manager->windowQueue[1].get(), first);
    h.run(0.6);
    EXPECT_EQ(h.manager->Current.get(), second);
    // Unlike a closed window, a hidden one must survive its fade-out, only inactive, because it is
    // still queued.
    ASSERT_TRUE(ref.alive());
    EXPECT_FALSE(first->gameObject().activeSelf());
    const int before = h.windowSounds();
    second->OnDeactivated(false);
    // About 0.5 s goes to the second's fade-out and the remaining 0.1 s to the first's new
    // fade-in, so alpha is still below 1 here and full half a second later.
    h.run(0.6);
    EXPECT_EQ(h.manager->Current.get(), first);
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_EQ(h.windowSounds(), before + 2);  // the second's close, the first's opening again
    EXPECT_LT(first->canvasGroup->alpha, 1.0f);
    h.run(0.5);
    EXPECT_FLOAT_EQ(first->canvasGroup->alpha, 1.0f);
}

TEST_F(PopUpManagerTest, ClosingTheLastQueueWindowLeavesTheManagerIdle) {
    const engine::Ref<BaseWindow> first = h.manager->show("First");
    h.run(0.6);
    // Close() acts on the current window; with nothing queued behind it, Current must become null
    // and not keep pointing at the destroyed window.
    h.manager->Close();
    h.run(0.6);
    EXPECT_EQ(h.manager->Current.get(), nullptr);
    EXPECT_TRUE(h.manager->windowQueue.empty());
    EXPECT_FALSE(first.alive());
}

TEST_F(PopUpManagerTest, ANullScreenIsAnErrorThatLeavesTheQueueAsItWas) {
    BaseWindow* first = h.manager->show("First");
    h.manager->AddWindow("Second");
    // Caught by hand because EXPECT_THROW checks only the type, and the message matters here too.
    try {
        h.manager->ShowWindow(nullptr, false, false);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), PopUpManager::kNullScreenMessage);
    }
    // An unknown name ends in the same kind of error, and neither attempt may touch the window
    // already waiting or the current one.
    EXPECT_THROW(h.manager->show("NoSuchWindow"), std::out_of_range);
    EXPECT_EQ(h.manager->windowQueue.size(), 1u);
    EXPECT_EQ(h.manager->Current.get(), first);
    // The hub's way in answers none instead, so a scene without the dialog just shows nothing.
    EXPECT_EQ(h.manager->ShowOnly(std::string("NoSuchWindow")), nullptr);
}

TEST_F(PopUpManagerTest, AManagerOfAReplacedSceneIsNeverCalledAgain) {
    ASSERT_TRUE(h.engine.loadSceneNow("Windows"));
    auto* sceneManager = h.engine.find("PopUpManager")->getComponent<PopUpManager>();
    ASSERT_NE(sceneManager, nullptr);
    // The scene's manager needs a frame before it listens to the hub.
    h.frame();
    EXPECT_TRUE(h.hub->_GlobalEventDispatcher.hasEventListener(GameEvents::CLOSE_PANEL));
    BaseWindow* shown = sceneManager->show("First");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(h.engine.loadSceneNow("Empty"));
    // The hub outlives the scene, so a manager that left its listener behind would be called after
    // its destruction.
    EXPECT_FALSE(h.hub->_GlobalEventDispatcher.hasEventListener(GameEvents::CLOSE_PANEL));
    // A window's close in the new scene reaches nobody (and nothing of the old scene is touched).
    h.hub->_GlobalEventDispatcher.dispatchEventWith(GameEvents::CLOSE_PANEL, false);
    ASSERT_TRUE(h.engine.loadSceneNow("Windows"));
    h.frame();
    auto* again = h.engine.find("PopUpManager")->getComponent<PopUpManager>();
    BaseWindow* next = again->show("Second");
    // A new manager in the reloaded scene works from an empty state and shows its window at once.
    EXPECT_EQ(again->Current.get(), next);
}

TEST_F(PopUpManagerTest, LoadSceneWithTheLoaderWaitsBeforeReplacingTheScene) {
    h.manager->LoadScene("Empty", true);
    // The old scene must still be there at 2.0 s and be gone by 2.2 s, so the wait has to end
    // between the two.
    h.run(2.0);
    EXPECT_NE(h.engine.find("PopUpManager"), nullptr);
    h.run(0.2);
    EXPECT_EQ(h.engine.find("PopUpManager"), nullptr);
    EXPECT_NE(h.engine.find("Nothing"), nullptr);
}

TEST_F(PopUpManagerTest, BackKeyOpensOneExitDialogAtATime) {
    h.factory->prefabs.push_back("prefabs/Windows/ExitWindow");
    h.engine.input().pressBack();
    h.frame();
    // Pressed again one frame later, while the first dialog is still fading in; it must not open a
    // second one.
    h.engine.input().pressBack();
    h.frame();
    auto dialogs = h.engine.findObjectsOfType<BaseWindow>();
    ASSERT_EQ(dialogs.size(), 1u);
    BaseWindow* dialog = dialogs.front();
    EXPECT_EQ(dialog->gameObject().name(), "ExitWindow");
    EXPECT_TRUE(dialog->showOnly);
    EXPECT_EQ(h.manager->Current.get(), nullptr);
    h.run(0.6);
    dialog->OnDeactivated(false);
    h.run(0.6);
    // The hub has let go of the closed dialog, and the next press opens a new one.
    EXPECT_EQ(h.hub->_popUpShow, nullptr);
    h.engine.input().pressBack();
    h.frame();
    EXPECT_EQ(h.engine.findObjectsOfType<BaseWindow>().size(), 1u);
}

TEST(WindowTextsTest, TextsAreLocalisedWhenTheWindowIsCreated) {
    WindowHarness h({"prefabs/Windows/Titled"});
    LocalizationManager texts(h.engine.resources());
    texts.init();
    // Set before show(), because the texts are looked up when the window is created and not on
    // each frame.
    h.hub->localization = &texts;
    BaseWindow* w = h.manager->show("Titled");
    ASSERT_NE(w, nullptr);
    auto* title = w->gameObject().findChild("Title")->getComponent<engine::UiText>();
    EXPECT_EQ(title->text, "Leave the airport?");
    // texts is declared after h and so is destroyed before it. Without this line the hub would
    // hold a dangling pointer while the harness shuts down.
    h.hub->localization = nullptr;
}

TEST(FactoryPanelTest, TheFirstTemplateOfANameWinsAndTheCopyIsTheLastChild) {
    WindowHarness h({"prefabs/Windows/Second", "prefabs/Windows/First", "prefabs/Windows/FirstAgain"});
    // Put on the canvas beforehand, so that being the last child differs from being the only one.
    h.engine.createObject("Sibling", h.canvas);
    engine::GameObject* made = h.factory->create("First", h.canvas);
    ASSERT_NE(made, nullptr);
    // FirstAgain carries the same window name and comes later in the list. Its Impostor child
    // would give it away if the factory had picked it.
    EXPECT_EQ(made->findChild("Impostor"), nullptr);
    EXPECT_EQ(made->siblingIndex(), h.canvas->childCount() - 1);
    EXPECT_NE(h.factory->create<BaseWindow>("First", h.canvas), nullptr);
    // The factory answers an unknown name with null; it is the manager's show() that turns this
    // into an exception.
    EXPECT_EQ(h.factory->create("Third", h.canvas), nullptr);
}

// Not a fixture test: it needs the exit dialog among the templates.
TEST(ModalExitDialogTest, AWindowWhoseTurnComesWaitsInTheQueueUntilTheDialogHasClosed) {
    struct Case {
        const char* name;
        bool currentBefore;  // a queue window is up when the dialog opens
    };
    for (const Case c : {Case{"nothing shown before", false}, Case{"a window shown before", true}}) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no window or listener of the first case reaches the second.
        WindowHarness h({"prefabs/Windows/ExitWindow", "prefabs/Windows/First", "prefabs/Windows/Second"});
        std::vector<std::string> events;
        // Both events go into one list, which checks their order as well as how often each is
        // sent.
        for (std::string_view type : {BoardEvent::BOARD_PAUSE, BoardEvent::BOARD_REMOVE_PAUSE})
            h.hub->_GlobalEventDispatcher.addEventListener(
                type, EventDispatcher::EventDelegate::fromCallable(
                          &events, [&events, type](GameEvent&) { events.emplace_back(type); }));
        // Stays null in the first case, which is why it is looked at only when currentBefore is
        // set.
        engine::Ref<BaseWindow> before = c.currentBefore ? h.manager->show("First") : nullptr;
        h.run(0.6);
        BaseWindow* dialog = h.manager->ShowOnly(FactoryPanel::EXIT, false);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(h.manager->isModalOpen());
        EXPECT_EQ(events, std::vector<std::string>{"Board_pause"});
        h.run(0.6);

        // The result of the level comes while the dialog is open.
        BaseWindow* result = h.manager->show("Second");
        ASSERT_NE(result, nullptr);
        // Three times the half second that First needs to fade out, so it is the open dialog and
        // not a running fade that keeps the result waiting.
        h.run(1.5);
        EXPECT_FALSE(result->gameObject().activeSelf()) << "not opened over the dialog";
        EXPECT_FALSE(result->isVisible);
        ASSERT_EQ(h.manager->windowQueue.size(), 1u);
        EXPECT_EQ(h.manager->windowQueue.front().get(), result);
        // Current is null although a window is queued: the one before has closed, and the dialog
        // itself was never current.
        EXPECT_EQ(h.manager->Current.get(), nullptr);
        if (c.currentBefore) {
            EXPECT_FALSE(before.alive()) << "the window that was up closed as asked";
        }
        EXPECT_TRUE(dialog->isVisible);

        dialog->OnDeactivated(false);
        // The dialog still counts as open at 0.45 s of its fade-out. By 0.55 s it has closed, the
        // board resumes and the result is shown.
        h.run(0.45);
        EXPECT_FALSE(result->isVisible) << "still waiting while the dialog fades out";
        h.run(0.1);
        EXPECT_FALSE(h.manager->isModalOpen());
        EXPECT_EQ(events, (std::vector<std::string>{"Board_pause", "Board_remove_pause"}));
        EXPECT_EQ(h.manager->Current.get(), result) << "shown as soon as the dialog has closed";
        EXPECT_TRUE(result->isVisible);
        EXPECT_TRUE(h.manager->windowQueue.empty());
    }
}

TEST(ModalExitDialogTest, OtherWindowsShownAtOnceAreNotModal) {
    WindowHarness h({"prefabs/Windows/First", "prefabs/Windows/Second"});
    // Opened the same way as the exit dialog, but under another name, so it must not hold back the
    // queue.
    h.manager->ShowOnly("First", false);
    EXPECT_FALSE(h.manager->isModalOpen());
    BaseWindow* second = h.manager->show("Second");
    EXPECT_EQ(h.manager->Current.get(), second) << "the queue goes on under a spinner or a message";
}

TEST(ModalExitDialogTest, ADialogDestroyedWithoutClosingLetsTheQueueAndTheLevelGoOn) {
    WindowHarness h({"prefabs/Windows/ExitWindow", "prefabs/Windows/First"});
    int resumed = 0;
    h.hub->_GlobalEventDispatcher.addEventListener(
        BoardEvent::BOARD_REMOVE_PAUSE,
        EventDispatcher::EventDelegate::fromCallable(&resumed, [&resumed](GameEvent&) { ++resumed; }));
    BaseWindow* dialog = h.manager->ShowOnly(FactoryPanel::EXIT, false);
    BaseWindow* first = h.manager->show("First");
    // Nothing else is current, so only the open dialog keeps this window from being shown at once.
    EXPECT_FALSE(first->isVisible);
    engine::ScopedLogCapture log;
    // Destroys the object directly, without OnDeactivated. If only a normal close released the
    // queue and the pause, both would stay stuck.
    h.engine.destroy(&dialog->gameObject());
    h.run(0.1);
    // Exactly one resume, matching the one pause from the opening of the dialog.
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(h.manager->Current.get(), first);
    EXPECT_TRUE(first->isVisible);
}
