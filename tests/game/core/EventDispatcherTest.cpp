/*
 * Exercises EventDispatcher: registration, delivery order, stopping, list changes during a send,
 * event pooling and target handling. The fixture supplies one dispatcher and one log; probes and
 * callables append names to that log, so its content after a send shows who ran and in which
 * order. Most sends go through dispatchEventWith, which works with an event from GameEvent's pool,
 * while some tests hand their own GameEvent to invokeEvent or dispatchEvent. The pool belongs to
 * the class and outlives a single test, so assertions compare sizes before and after, or object
 * addresses, instead of expecting a fixed count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/BoardEvent.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameEvents.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Delegate = EventDispatcher::EventDelegate;

// A receiver that writes "<name>" (or "<name>.other") into a shared log when it hears an event.
struct Probe : engine::Object {
    // In each initialiser the name outside the parentheses is the member and the one inside is the
    // parameter. The log is bound by reference, so the vector must outlive the probe.
    Probe(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void onEvent(GameEvent&) { log.push_back(name); }
    // The suffix tells the two handlers apart in the log, which is how a test sees that one
    // receiver was registered twice under different handlers.
    void onOther() { log.push_back(name + ".other"); }
    std::vector<std::string>& log;
    std::string name;
};

constexpr std::string_view kType = GameEvents::HERO_DIE;

class EventDispatcherTest : public ::testing::Test {
protected:
    // The vector owns probes through unique_ptr, so a returned reference stays valid when the
    // vector grows. The probe is not registered yet; a test calls listen for that.
    Probe& probe(const std::string& name) { return *probes_.emplace_back(std::make_unique<Probe>(log, name)); }
    void listen(Probe& p, std::string_view type = kType) { bus.addEventListener<&Probe::onEvent>(type, &p); }
    // A free listener that logs `name` and then runs `action` with the event.
    Delegate callable(const std::string& name, std::function<void(GameEvent&)> action = {}) {
        // A callable has no receiver object, so the address of a fresh deque element serves as its
        // identity. Two calls with the same name therefore give two different listeners. The
        // lambda holds copies of name and action, but reaches the log through this, so the
        // delegate must not run after the fixture is gone.
        return Delegate::fromCallable(&identities_.emplace_back(0), [this, name, action](GameEvent& e) {
            log.push_back(name);
            // An empty std::function throws bad_function_call when invoked, so the default action
            // has to be skipped.
            if (action) action(e);
        });
    }

    EventDispatcher bus;
    // Declared before probes_ so that it is destroyed after them, since the probes hold a
    // reference to it.
    std::vector<std::string> log;

private:
    std::vector<std::unique_ptr<Probe>> probes_;
    // A deque keeps references to its elements valid on emplace_back. A vector could move them
    // when it grows, and a later element could then land on an address already used as an
    // identity.
    std::deque<int> identities_;  // stable addresses, one per callable listener
};

// Covers three ways of having no listener for the type: nothing was ever added, only another type
// was added, and the sole listener was removed again. The last case shows that an emptied type
// reads as having no listener at all.
TEST_F(EventDispatcherTest, NonBubblingSendWithoutListenersCallsNothingAndTakesNoEvent) {
    Probe& a = probe("a");
    EventDispatcher neverUsed;
    EventDispatcher otherType;
    otherType.addEventListener<&Probe::onEvent>(GameEvents::PLANE_CRASH, &a);
    EventDispatcher emptied;
    emptied.addEventListener<&Probe::onEvent>(kType, &a);
    emptied.removeEventListener<&Probe::onEvent>(kType, &a);

    for (EventDispatcher* d : {&neverUsed, &otherType, &emptied}) {
        // The size is read again in each round because the pool is shared and only the difference
        // across this one send matters.
        const std::size_t poolBefore = GameEvent::poolSize();
        d->dispatchEventWith(kType);
        EXPECT_EQ(GameEvent::poolSize(), poolBefore);
        EXPECT_FALSE(d->hasEventListener(kType));
    }
    EXPECT_THAT(log, IsEmpty());
    EXPECT_TRUE(otherType.hasEventListener(GameEvents::PLANE_CRASH));
}

// Registration order is b, a, b.other, free. The repeated listen(b) neither adds an entry nor
// moves the first one to the end, which would have put "a" in front. Sending twice shows that a
// send leaves the list and its order as they were.
TEST_F(EventDispatcherTest, ListenersRunInOrderAddedAndAnEqualListenerOnlyOnce) {
    Probe& a = probe("a");
    Probe& b = probe("b");
    listen(b);
    listen(a);
    listen(b);                                         // same receiver and handler: ignored
    bus.addEventListener<&Probe::onOther>(kType, &b);  // same receiver, other handler: a second listener
    bus.addEventListener(kType, callable("free"));

    bus.dispatchEventWith(kType);
    bus.dispatchEventWith(kType);

    EXPECT_THAT(log, ElementsAre("b", "a", "b.other", "free", "b", "a", "b.other", "free"));
}

// Runs three listeners, with the middle one calling the stop method of the case. Either stop
// method makes invokeEvent return true, but only stopImmediatePropagation keeps "last" from
// running. So the return value says that the event was stopped, not that listeners were skipped.
TEST_F(EventDispatcherTest, StopImmediatePropagationEndsTheDeliveryButStopPropagationDoesNot) {
    struct Case {
        const char* name;
        // Pointer to the member function to call on the event; null means that the listener lets
        // it pass.
        void (GameEvent::*stop)();
        std::vector<std::string> called;
        bool invokeResult;
    };
    const std::vector<Case> cases = {
        {"none", nullptr, {"first", "stopper", "last"}, false},
        {"stopPropagation", &GameEvent::stopPropagation, {"first", "stopper", "last"}, true},
        {"stopImmediatePropagation", &GameEvent::stopImmediatePropagation, {"first", "stopper"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher d;
        log.clear();
        d.addEventListener(kType, callable("first"));
        // Capturing the case by reference works because it refers to an element of cases, which
        // outlives the dispatcher made in this round.
        d.addEventListener(kType, callable("stopper", [&c](GameEvent& e) {
                               if (c.stop) (e.*c.stop)();
                           }));
        d.addEventListener(kType, callable("last"));

        // First route: a local event goes straight to invokeEvent, whose result can be checked.
        // The second route below sends by type and has only the log to compare, which is why the
        // log is cleared in between.
        GameEvent event(kType);
        EXPECT_EQ(d.invokeEvent(event), c.invokeResult);
        EXPECT_EQ(log, c.called);

        log.clear();
        d.dispatchEventWith(kType);
        EXPECT_EQ(log, c.called);
    }
}

// The first send logs only "adder", although the list already holds two listeners when it ends. A
// send therefore must not pick up entries appended while it runs; the second send reaches "late".
TEST_F(EventDispatcherTest, ListenerAddedDuringASendRunsFromTheNextSend) {
    Probe& late = probe("late");
    bool added = false;
    bus.addEventListener(kType, callable("adder", [&](GameEvent&) {
                             // The flag limits the registration to the first send, so the second
                             // one runs over an unchanged list.
                             if (added) return;
                             added = true;
                             listen(late);
                         }));

    bus.dispatchEventWith(kType);
    EXPECT_THAT(log, ElementsAre("adder"));
    bus.dispatchEventWith(kType);
    EXPECT_THAT(log, ElementsAre("adder", "adder", "late"));
}

// The list starts as [a, remover, b, c] and "remover" runs at position 1. Its two removals leave
// [remover, c], so the next position, 2, equals the new size and the delivery stops. Listener c is
// passed over in this send although it is still registered, and is reached in the next one.
// Notification behaves differently: there a listener behind the removed ones is still called in
// the same raise.
TEST_F(EventDispatcherTest, ListShorterThanThePositionReachedEndsTheDelivery) {
    Probe& a = probe("a");
    Probe& b = probe("b");
    Probe& c = probe("c");
    // Kept in a variable because the registration order matters: it has to go in between a and b.
    Delegate remover = callable("remover", [&](GameEvent&) {
        bus.removeEventListener<&Probe::onEvent>(kType, &a);
        bus.removeEventListener<&Probe::onEvent>(kType, &b);
    });
    listen(a);
    bus.addEventListener(kType, remover);
    listen(b);
    listen(c);

    // After "remover" (position 1) the list is [remover, c]: c moved to the position just reached.
    bus.dispatchEventWith(kType);
    EXPECT_THAT(log, ElementsAre("a", "remover"));
    log.clear();
    // The remover runs again and asks to remove listeners that are already gone, which changes
    // nothing, so c at position 1 is now reached.
    bus.dispatchEventWith(kType);
    EXPECT_THAT(log, ElementsAre("remover", "c"));
}

// Each round registers one listener under two types. The listener for kType must go in both
// rounds, while the one for BOARD_PAUSE survives only when a type was named.
TEST_F(EventDispatcherTest, RemoveEventListenersWithEmptyTypeRemovesAllWithATypeOnlyThatOne) {
    for (std::string_view removed : {std::string_view{}, kType}) {
        SCOPED_TRACE(std::string("removed type: '") + std::string(removed) + "'");
        EventDispatcher d;
        // A new probe for each round; the earlier one stays alive in the fixture.
        Probe& a = probe("a");
        d.addEventListener<&Probe::onEvent>(kType, &a);
        d.addEventListener<&Probe::onEvent>(BoardEvent::BOARD_PAUSE, &a);

        d.removeEventListeners(removed);

        EXPECT_FALSE(d.hasEventListener(kType));
        EXPECT_EQ(d.hasEventListener(BoardEvent::BOARD_PAUSE), !removed.empty());
        // A type can be listened to again after its entry went.
        d.addEventListener<&Probe::onEvent>(kType, &a);
        EXPECT_TRUE(d.hasEventListener(kType));
    }
    EventDispatcher neverUsed;
    neverUsed.removeEventListeners();  // no map yet: nothing happens
    // Removing a listener that was never added, from a dispatcher that was never used, has to be
    // harmless too.
    neverUsed.removeEventListener(kType, callable("x"));
    EXPECT_FALSE(neverUsed.hasEventListener(kType));
}

// The clearer runs at position 0 and empties the list the delivery is walking through. The
// delivery has to notice this before it looks at position 1, so "after" never runs.
TEST_F(EventDispatcherTest, RemovingAllListenersDuringASendEndsThatSend) {
    Probe& after = probe("after");
    bus.addEventListener(kType, callable("clearer", [&](GameEvent&) { bus.removeEventListeners(); }));
    listen(after);

    bus.dispatchEventWith(kType);

    EXPECT_THAT(log, ElementsAre("clearer"));
    EXPECT_FALSE(bus.hasEventListener(kType));
}

// The listener checks the event during the send, and the test checks the same object after it. The
// first send carries 42 and is stopped; the second carries no data. Seeing neither the stop nor
// the 42 the second time proves that the reused event was reset.
TEST_F(EventDispatcherTest, ListenerSeesTheSendAndThePooledEventIsClearedAndReused) {
    std::vector<GameEvent*> seen;
    bus.addEventListener(kType, callable("l", [&](GameEvent& e) {
                             seen.push_back(&e);
                             EXPECT_FALSE(e.stopsPropagation());  // the previous send's stop is gone
                             EXPECT_EQ(e.type(), kType);
                             EXPECT_EQ(e.target(), &bus);
                             EXPECT_EQ(e.currentTarget(), &bus);
                             EXPECT_FALSE(e.bubbles());
                             if (seen.size() == 1) {
                                 // ASSERT_TRUE leaves only this lambda when it fails. It stands
                                 // before the cast because any_cast on an empty value throws
                                 // bad_any_cast.
                                 ASSERT_TRUE(e.data().has_value());
                                 EXPECT_EQ(std::any_cast<int>(e.data()), 42);
                             } else {
                                 EXPECT_FALSE(e.data().has_value());
                             }
                             e.stopImmediatePropagation();
                         }));

    // The arguments are type, bubbling and data.
    bus.dispatchEventWith(kType, false, 42);
    // Must hold before seen[0] is read, since indexing an empty vector is undefined.
    ASSERT_EQ(seen.size(), 1u);
    // Listeners must not keep the event; the test does only to look at what the pool holds.
    const GameEvent* first = seen[0];
    EXPECT_FALSE(first->data().has_value());
    EXPECT_EQ(first->target(), nullptr);
    EXPECT_EQ(first->currentTarget(), nullptr);

    bus.dispatchEventWith(kType);
    ASSERT_EQ(seen.size(), 2u);
    // The same address twice: the second send took back the event that the first one had returned.
    EXPECT_EQ(seen[1], first);
}

// The pool works as a stack. The event made as "b" is put back first and the one made as "a"
// second, so the next two takes yield them in the opposite order.
TEST_F(EventDispatcherTest, FromPoolResetsFieldsAndTakesTheEventPutBackLast) {
    auto a = GameEvent::fromPool("a", true, 1);
    auto b = GameEvent::fromPool("b");
    // Together with the bubbling flag and the data given above, these two calls leave the event
    // with non-default values, so the checks below can tell a reset from a field that was never
    // set.
    a->stopImmediatePropagation();
    a->setTarget(&bus);
    // The addresses are noted before the moves, because a moved-from unique_ptr is null.
    GameEvent* aRaw = a.get();
    GameEvent* bRaw = b.get();
    GameEvent::toPool(std::move(b));
    GameEvent::toPool(std::move(a));

    // The text is wrapped in std::string because std::any stores the exact type; a plain literal
    // would be held as a pointer and the cast to std::string below would throw.
    auto again = GameEvent::fromPool(BoardEvent::VALID_MOVE_COMPLETE_FIRST, false, std::string("payload"));
    EXPECT_EQ(again.get(), aRaw);
    EXPECT_EQ(again->type(), BoardEvent::VALID_MOVE_COMPLETE_FIRST);
    EXPECT_FALSE(again->bubbles());
    EXPECT_FALSE(again->stopsPropagation());
    EXPECT_FALSE(again->stopsImmediatePropagation());
    EXPECT_EQ(again->target(), nullptr);
    EXPECT_EQ(std::any_cast<std::string>(again->data()), "payload");
    auto next = GameEvent::fromPool("c");
    EXPECT_EQ(next.get(), bRaw);
    GameEvent::toPool(std::move(next));
    GameEvent::toPool(std::move(again));
}

// While the outer listener runs, its event is still in use, so the inner send has to take another
// one. Sharing one event would change the type and target under the outer listener.
TEST_F(EventDispatcherTest, NestedSendsUseTwoEventsAndTheInnerOneReturnsFirst) {
    GameEvent* outerEvent = nullptr;
    GameEvent* innerEvent = nullptr;
    bus.addEventListener(GameEvents::CLOSE_PANEL, callable("outer.begin", [&](GameEvent& e) {
                             outerEvent = &e;
                             bus.dispatchEventWith(GameEvents::NEXT_STAGE);
                             // Logged after the inner send returns, which shows that a nested send
                             // completes before the outer listener continues.
                             log.push_back("outer.end");
                         }));
    bus.addEventListener(GameEvents::NEXT_STAGE, callable("inner", [&](GameEvent& e) { innerEvent = &e; }));

    bus.dispatchEventWith(GameEvents::CLOSE_PANEL);

    EXPECT_THAT(log, ElementsAre("outer.begin", "inner", "outer.end"));
    ASSERT_NE(outerEvent, nullptr);
    ASSERT_NE(innerEvent, nullptr);
    EXPECT_NE(outerEvent, innerEvent);
    // The stack's top is the event put back last: the outer one, since the inner send returned first.
    auto top = GameEvent::fromPool("probe");
    EXPECT_EQ(top.get(), outerEvent);
    GameEvent::toPool(std::move(top));
}

// The doomed probe is registered for two types and destroyed without being removed from either.
// Where it was the sole listener, hasEventListener turns false by itself, so liveness counts and
// not the mere presence of an entry.
TEST_F(EventDispatcherTest, DestroyedReceiverIsNeverCalledAndDoesNotCountAsListener) {
    auto doomed = std::make_unique<Probe>(log, "doomed");
    Probe& kept = probe("kept");
    listen(*doomed);
    listen(kept);
    bus.addEventListener<&Probe::onEvent>(GameEvents::CONTINUE, doomed.get());
    doomed.reset();

    bus.dispatchEventWith(kType);
    bus.dispatchEventWith(GameEvents::CONTINUE);

    EXPECT_THAT(log, ElementsAre("kept"));
    EXPECT_FALSE(bus.hasEventListener(GameEvents::CONTINUE));
    // A new object may take the dead one's slot; it is a different receiver and must be added anew.
    Probe& successor = probe("successor");
    // Sent before the successor is registered: had it inherited the dead probe's entry,
    // "successor" would appear twice in the final log.
    bus.dispatchEventWith(GameEvents::CONTINUE);
    listen(successor, GameEvents::CONTINUE);
    bus.dispatchEventWith(GameEvents::CONTINUE);
    EXPECT_THAT(log, ElementsAre("kept", "successor"));
}

// Inside the listener the target is the dispatching bus in both sends. Afterwards the fresh event,
// which had no target, keeps the bus, while the forwarded one gets its earlier target back.
TEST_F(EventDispatcherTest, DispatchEventRestoresAnEarlierTargetAndOtherwiseKeepsItself) {
    EventDispatcher other;
    bus.addEventListener(kType, callable("l", [&](GameEvent& e) { EXPECT_EQ(e.target(), &bus); }));

    GameEvent fresh(kType);
    bus.dispatchEvent(fresh);
    EXPECT_EQ(fresh.target(), &bus);

    GameEvent forwarded(kType);
    forwarded.setTarget(&other);
    bus.dispatchEvent(forwarded);
    EXPECT_EQ(forwarded.target(), &other);
    EXPECT_THAT(log, ElementsAre("l", "l"));

    // Without listeners of its type a non-bubbling event is not touched; a bubbling one still is.
    GameEvent unheard(GameEvents::WIN_STAGE);
    bus.dispatchEvent(unheard);
    EXPECT_EQ(unheard.target(), nullptr);
    GameEvent bubbling(GameEvents::WIN_STAGE, true);
    bus.dispatchEvent(bubbling);
    EXPECT_EQ(bubbling.target(), &bus);
}

// The spare makes the pool hold at least one event. If the throwing send took it and lost it, the
// size would be poolBefore - 1; with an empty pool, a newly made and lost event would leave the
// size unchanged and the loss unseen.
TEST_F(EventDispatcherTest, ListenerErrorPropagatesAndTheEventStillReturnsToThePool) {
    bus.addEventListener(kType, callable("thrower", [](GameEvent&) { throw std::runtime_error("listener failed"); }));
    GameEvent::toPool(GameEvent::fromPool("spare"));  // so a lost event would show as a smaller pool
    const std::size_t poolBefore = GameEvent::poolSize();

    EXPECT_THROW(bus.dispatchEventWith(kType), std::runtime_error);
    EXPECT_EQ(GameEvent::poolSize(), poolBefore);
}

}  // namespace
