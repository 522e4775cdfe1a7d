/*
 * Checks which element a screen point hits and what a press and release there set off. The hit
 * tests call the static raycast on small overlapping trees and compare object names. The click
 * tests feed pointerDown and pointerUp to a UiEventSystem, which remembers the pressed button
 * between the two calls, so their order matters. One test goes through the engine's input and
 * frame loop instead, and the last covers the callback list by itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/UiEventSystem.h"

using namespace engine;
using uitest::makeCanvas;
using uitest::makeImage;
using uitest::px;

namespace {

// Turns a miss into readable text, so that a null result can be compared and printed like a hit.
std::string nameOf(const GameObject* g) {
    return g ? g->name() : "(nothing)";
}

// Two overlapping pictures: Back (earlier sibling) spans x -200..200, Front (later) spans 0..400;
// both 200 high about the centre. Only Back is under px(-100, 0), both under px(100, 0).
class UiHitTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: the engine has to come before the
    // canvas, the canvas before its pictures, and Back before Front to make Front the later
    // sibling.
    Engine e;
    GameObject& canvas = makeCanvas(e);
    GameObject& back = makeImage(e, canvas, "Back", {0, 0}, {400, 200});
    GameObject& front = makeImage(e, canvas, "Front", {200, 0}, {400, 200});
    const Vec2 overlap = px(100, 0);
    const Vec2 backOnly = px(-100, 0);
};

TEST_F(UiHitTest, TheLaterSiblingIsOnTopUntilTheOtherIsMadeLast) {
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, overlap)), "Front");
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, backOnly)), "Back");
    // The pictures reach only 100 above the centre, so 300 is outside both.
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, px(0, 300))), "(nothing)");
    back.setAsLastSibling();
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, overlap)), "Back");
}

TEST_F(UiHitTest, ChildrenAreAboveTheirParentAndAHigherSortOrderAboveAll) {
    // Placed relative to Back, Badge spans x 75 to 125. The point at 100 is therefore on Back,
    // Badge and Front, while 150 misses Badge but is still on the two pictures.
    makeImage(e, back, "Badge", {100, 0}, {50, 50});
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, px(100, 0))), "Front")
        << "a later sibling covers the whole earlier branch";
    back.setAsLastSibling();
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, px(100, 0))), "Badge");
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, px(150, 0))), "Back");

    // Made after the first canvas but with a higher sort order: it is searched first.
    GameObject& overlay = makeCanvas(e, "Overlay", 5);
    makeImage(e, overlay, "Popup", {0, 0}, {600, 600});
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, px(100, 0))), "Popup");
    // The sort order is read again at the next raycast: below the first canvas's order, Popup
    // loses to Badge although it still covers the point.
    overlay.getComponent<Canvas>()->sortOrder = -1;
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, px(100, 0))), "Badge");
}

// One change made to Front and the name then expected at the overlap: "Front" if it still catches
// the pointer, "Back" if the pointer passes through to the picture below.
struct PassCase {
    const char* name;
    std::function<void(GameObject& front)> change;
    const char* wantOverlap;
};

TEST(UiHitPassThrough, HiddenDisabledAndNonBlockingElementsLetThePointerThrough) {
    const PassCase cases[] = {
        {"untouched", [](GameObject&) {}, "Front"},
        {"object inactive", [](GameObject& f) { f.setActive(false); }, "Back"},
        {"picture disabled", [](GameObject& f) { f.getComponent<UiImage>()->setEnabled(false); }, "Back"},
        {"not a raycast target", [](GameObject& f) { f.getComponent<UiImage>()->raycastTarget = false; }, "Back"},
        {"group does not block", [](GameObject& f) { f.addComponent<CanvasGroup>().blocksRaycasts = false; }, "Back"},
        {"group fully transparent", [](GameObject& f) { f.addComponent<CanvasGroup>().alpha = 0.0f; }, "Front"},
        {"group not interactable", [](GameObject& f) { f.addComponent<CanvasGroup>().interactable = false; }, "Front"},
        {"disabled non-blocking group",
         [](GameObject& f) {
             // A disabled group has no say, so its blocksRaycasts of false is ignored and Front
             // catches the pointer as if the group were absent.
             auto& g = f.addComponent<CanvasGroup>();
             g.blocksRaycasts = false;
             g.setEnabled(false);
         },
         "Front"},
    };
    for (const PassCase& c : cases) {
        // Each case gets a fresh engine, so that a change to Front cannot leak into the next case.
        Engine local;
        GameObject& cv = makeCanvas(local);
        makeImage(local, cv, "Back", {0, 0}, {400, 200});
        GameObject& f = makeImage(local, cv, "Front", {200, 0}, {400, 200});
        c.change(f);
        EXPECT_EQ(nameOf(UiEventSystem::raycast(local, px(100, 0))), c.wantOverlap) << c.name;
    }
}

TEST_F(UiHitTest, AGroupThatStopsBlockingOpensItsWholeBranch) {
    // Window has no picture of its own; what is hit is its child Dialog, which spans 500 each way
    // and lies over both pictures as the later branch.
    GameObject& window = e.createObject("Window", &canvas);
    makeImage(e, window, "Dialog", {0, 0}, {1000, 1000});
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, backOnly)), "Dialog");
    // The group sits on the parent while Dialog itself stays unchanged, so the pointer passes only
    // if raycast takes account of groups further up the tree.
    window.addComponent<CanvasGroup>().blocksRaycasts = false;
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, backOnly)), "Back");
    canvas.getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(nameOf(UiEventSystem::raycast(e, backOnly)), "(nothing)")
        << "a disabled canvas shows and catches nothing";
}

// A button with a label child that catches the pointer too, so presses on the label reach the button.
class UiClickTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers below, so ok, cancel and label already exist
    // here. Each button records its own name, which lets a test see both who was clicked and how
    // often.
    UiClickTest() {
        ok.addComponent<UiButton>().onClick.add([this] { clicks.push_back("ok"); });
        cancel.addComponent<UiButton>().onClick.add([this] { clicks.push_back("cancel"); });
        // Texts do not catch the pointer by default; without this the press would land on Ok's
        // picture directly and the way up from a child would go untested.
        label.addComponent<UiText>().raycastTarget = true;
    }
    Engine e;
    GameObject& canvas = makeCanvas(e);
    GameObject& ok = makeImage(e, canvas, "Ok", {-300, 0}, {400, 200});
    GameObject& cancel = makeImage(e, canvas, "Cancel", {300, 0}, {400, 200});
    GameObject& label = uitest::makeRect(e, ok, "Label", {0, 0}, {200, 100});
    UiEventSystem ui;
    std::vector<std::string> clicks;
    // Ok spans x -500 to -100 and its label -400 to -200, so onOk is on the label and onOkEdge
    // only on the picture. Cancel starts at 100, and nowhere is above everything.
    const Vec2 onOk = px(-300, 0), onOkEdge = px(-450, 0), onCancel = px(300, 0), nowhere = px(0, 500);
};

TEST_F(UiClickTest, AClickNeedsDownAndUpOnTheSameButton) {
    struct Case {
        const char* name;
        Vec2 down, up;
        std::vector<std::string> want;
    } cases[] = {
        {"same button", onOkEdge, onOkEdge, {"ok"}},
        {"down on the label, up beside it", onOk, onOkEdge, {"ok"}},
        {"released over another button", onOk, onCancel, {}},
        {"released outside", onOk, nowhere, {}},
        {"pressed outside, released on it", nowhere, onOk, {}},
    };
    for (const Case& c : cases) {
        // The cases share one fixture. Clearing the record here, and checking below that no button
        // is left pressed, keeps them independent.
        clicks.clear();
        ui.pointerDown(e, c.down);
        EXPECT_TRUE(clicks.empty()) << c.name << ": clicked before the release";
        ui.pointerUp(e, c.up);
        EXPECT_EQ(clicks, c.want) << c.name;
        EXPECT_EQ(ui.pressedButton(), nullptr) << c.name;
    }
}

TEST_F(UiClickTest, ThePressedFlagFollowsThePress) {
    auto& button = *ok.getComponent<UiButton>();
    std::vector<bool> changes;
    // Collects every change, so a repeated or missing notification would show up in the final
    // comparison and not just a wrong end state.
    button.onPressedChanged = [&](bool p) { changes.push_back(p); };
    ui.pointerDown(e, onOk);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(ui.pressedButton(), &button);
    const auto items = collectDrawItems(e);
    ASSERT_FALSE(items.empty());
    // Ok is the first picture on the only canvas, so its item is the front one.
    EXPECT_TRUE(items.front().pressed) << "the renderer sees the pressed look";
    // Releasing away from the button still has to clear its flag, even though no click results.
    ui.pointerUp(e, nowhere);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(UiClickTest, NonInteractableButtonsNeitherPressNorClickNorPassThePress) {
    auto& group = canvas.addComponent<CanvasGroup>();
    // The group is on the canvas, above both buttons, and makes Ok refuse the press although its
    // own flag is still true.
    group.interactable = false;
    ui.pointerDown(e, onOk);
    EXPECT_FALSE(ok.getComponent<UiButton>()->isPressed());
    ui.pointerUp(e, onOk);
    // The group is opened again so that the next press is refused by the button's own flag alone.
    group.interactable = true;
    ok.getComponent<UiButton>()->interactable = false;
    ui.pointerDown(e, onOk);
    ui.pointerUp(e, onOk);
    EXPECT_TRUE(clicks.empty());

    // A button that became non-interactable between down and up does not click either.
    ok.getComponent<UiButton>()->interactable = true;
    ui.pointerDown(e, onOk);
    // The press was accepted, so the release has to check interactable again, including the groups
    // above the button.
    group.interactable = false;
    ui.pointerUp(e, onOk);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiClickTest, AButtonDestroyedDuringThePressDoesNotClick) {
    ui.pointerDown(e, onOk);
    e.destroy(&ok);
    // Runs the destruction through a frame. The tick drives the engine's own event system, not the
    // ui member used here, which must still stop reporting the destroyed button. From here on ok
    // must not be used.
    e.tick(0.016);
    EXPECT_EQ(e.find("Ok"), nullptr);
    EXPECT_EQ(ui.pressedButton(), nullptr);
    ui.pointerUp(e, onOk);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiClickTest, ProcessReadsTheFramesPressAndRelease) {
    // The engine's own event system runs in every frame, right after input.
    auto frame = [&] { e.tick(0.016); };
    e.input().pointerDown(onCancel);
    e.input().pointerUp(onCancel);  // same gap between frames: the release is seen a frame later
    frame();
    EXPECT_TRUE(e.ui().isPointerOverUi());
    // The first frame handles just the press; the click follows in the second, although both
    // inputs arrived before the first.
    EXPECT_TRUE(clicks.empty());
    frame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"cancel"}));
    e.input().pointerMove(nowhere);
    frame();
    EXPECT_FALSE(e.ui().isPointerOverUi());
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(UiClickTest, PointerTriggerFiresOnDownFromTheElementOrAParent) {
    int downs = 0;
    auto& trigger = ok.addComponent<PointerTrigger>();
    trigger.onPointerDown.add([&] { ++downs; });
    ui.pointerDown(e, onOk);  // on the label: goes up to the trigger on the button's object
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(clicks.empty());
    ui.pointerUp(e, onOk);
    EXPECT_EQ(downs, 1) << "the release does not fire a pointer-down trigger";
    EXPECT_EQ(clicks.size(), 1u);
    // Cancel is a sibling of Ok, so the way up from it does not meet the trigger.
    ui.pointerDown(e, onCancel);
    ui.pointerUp(e, onCancel);
    EXPECT_EQ(downs, 1);
    trigger.setEnabled(false);
    ui.pointerDown(e, onOk);
    EXPECT_EQ(downs, 1) << "a disabled trigger fired";
}

TEST(UiCallbackList, RemovalDuringInvokeAndByOwner) {
    UiCallbackList list;
    std::vector<int> calls;
    int owner = 0;
    // Captured by reference and filled in after the first callback is added, so that callback sees
    // the real id by the time it runs.
    UiCallbackList::Id second = 0;
    list.add([&] {
        calls.push_back(1);
        list.remove(second);  // removed before its turn: must not run
    });
    // The owner is just an address used as a tag, by which callbacks can later be removed
    // together.
    second = list.add([&] { calls.push_back(2); }, &owner);
    list.add([&] { calls.push_back(3); }, &owner);
    list.invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    // The second callback is already gone, so only the third is left to count, and removing the
    // second again reports false.
    EXPECT_EQ(list.removeOwner(&owner), 1);
    EXPECT_FALSE(list.remove(second));
    calls.clear();
    // The first callback has no owner and survives. It tries once more to remove the missing id,
    // which must do no harm.
    list.invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

}  // namespace
