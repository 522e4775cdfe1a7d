/*
 * Checks the Notification multicast type: argument passing, listener equality, dead receivers, and
 * lists that change while a raise is running. Listeners append to a local log, and its content
 * after raise() gives the calls and their order. Unlike EventDispatcher, a Notification keeps
 * equal listeners as separate entries, and removing one during a raise does not make the raise
 * miss those behind it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/Notification.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Offers one handler that takes the arguments and one that takes none, as a delegate can be made
// from either.
struct Listener : engine::Object {
    Listener(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void onValue(int level, const std::string& why) { log.push_back(name + ":" + std::to_string(level) + why); }
    void onAny() { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

using LevelChanged = Notification<int, const std::string&>;
using Signal = Notification<>;

// The expected order follows the calls to add, b before a, and not the order in which the objects
// were made.
TEST(NotificationTest, RaisePassesArgumentsToListenersInOrderAdded) {
    std::vector<std::string> log;
    Listener a(log, "a");
    Listener b(log, "b");
    LevelChanged onChange;
    EXPECT_FALSE(onChange.hasListeners());
    onChange.add(LevelChanged::Listener::make<&Listener::onValue>(&b));
    onChange.add(LevelChanged::Listener::make<&Listener::onAny>(&a));  // may ignore the arguments
    onChange.add(LevelChanged::Listener::fromCallable(
        &log, [&](int level, const std::string&) { log.push_back("free:" + std::to_string(level)); }));
    EXPECT_TRUE(onChange.hasListeners());

    onChange.raise(3, "!");

    EXPECT_THAT(log, ElementsAre("b:3!", "a", "free:3"));
}

// The list is [a, b, a]. Removing one a drops the last entry and leaves [a, b]; dropping the first
// would have logged "b", "a". Of the next two removals one takes the remaining a and the other
// finds nothing.
TEST(NotificationTest, RemoveTakesTheLastEqualListenerAndIsANoOpOnceGone) {
    std::vector<std::string> log;
    Listener a(log, "a");
    Listener b(log, "b");
    Signal onInit;
    const auto la = Signal::Listener::make<&Listener::onAny>(&a);
    onInit.add(la);
    onInit.add(Signal::Listener::make<&Listener::onAny>(&b));
    onInit.add(la);  // like a multicast delegate: added twice, runs twice

    onInit.remove(Signal::Listener::make<&Listener::onAny>(&a));  // rebuilt delegate compares equal
    onInit.raise();
    EXPECT_THAT(log, ElementsAre("a", "b"));

    log.clear();
    onInit.remove(la);
    onInit.remove(la);
    onInit.remove(Signal::Listener::fromCallable(&log, [] {}));  // never added
    onInit.raise();
    EXPECT_THAT(log, ElementsAre("b"));
    EXPECT_EQ(onInit.listenerCount(), 1u);
}

// A free callable is compared by its identity address and not by its body: two separate lambdas
// with id1 are equal. Adding a receiver makes a different listener even with the same id.
TEST(NotificationTest, ListenersAreEqualOnlyWithSameReceiverAndSameHandler) {
    std::vector<std::string> log;
    Listener a(log, "a");
    Listener b(log, "b");
    const auto aAny = Signal::Listener::make<&Listener::onAny>(&a);
    EXPECT_EQ(aAny, Signal::Listener::make<&Listener::onAny>(&a));
    EXPECT_NE(aAny, Signal::Listener::make<&Listener::onAny>(&b));
    int id1 = 0;
    int id2 = 0;
    const auto free1 = Signal::Listener::fromCallable(&id1, [] {});
    EXPECT_EQ(free1, Signal::Listener::fromCallable(&id1, [] {}));
    EXPECT_NE(free1, Signal::Listener::fromCallable(&id2, [] {}));
    EXPECT_NE(free1, Signal::Listener::fromCallable(&a, &id1, [] {}));
}

// Death of the receiver silences both a bound method and a lambda tied to it, and hasListeners()
// turns false with no remove call.
TEST(NotificationTest, DestroyedReceiverIsNeverCalled) {
    std::vector<std::string> log;
    auto doomed = std::make_unique<Listener>(log, "doomed");
    Signal onHide;
    onHide.add(Signal::Listener::make<&Listener::onAny>(doomed.get()));
    onHide.add(Signal::Listener::fromCallable(doomed.get(), &log, [&] { log.push_back("bound lambda"); }));
    EXPECT_TRUE(onHide.hasListeners());

    doomed.reset();
    onHide.raise();

    EXPECT_THAT(log, IsEmpty());
    EXPECT_FALSE(onHide.hasListeners());
}

TEST(NotificationTest, ListenerAddedDuringRaiseWaitsForTheNextRaise) {
    std::vector<std::string> log;
    Listener late(log, "late");
    Signal onDeath;
    int adds = 0;
    onDeath.add(Signal::Listener::fromCallable(&adds, [&] {
        log.push_back("adder");
        // Adds only on the first run; the address of the counter also serves as the listener's
        // identity.
        if (adds++ == 0) onDeath.add(Signal::Listener::make<&Listener::onAny>(&late));
    }));

    onDeath.raise();
    EXPECT_THAT(log, ElementsAre("adder"));
    onDeath.raise();
    EXPECT_THAT(log, ElementsAre("adder", "adder", "late"));
}

// The list [remover, victim, tail] shrinks to [tail] while the outer raise is at its first entry.
// That raise must neither call the victim nor lose its place and skip the tail.
TEST(NotificationTest, ListenerRemovedDuringRaiseIsNotCalledAfterwardsAndMayRemoveItself) {
    std::vector<std::string> log;
    Listener victim(log, "victim");
    Signal onInit;
    const auto victimListener = Signal::Listener::make<&Listener::onAny>(&victim);
    int selfId = 0;
    // Removes itself and the victim behind it, then raises again while the outer raise runs.
    const auto remover = Signal::Listener::fromCallable(&selfId, [&] {
        log.push_back("remover");
        // A variable declared with auto cannot be used in its own initialiser, so an equal
        // delegate is built from the same id. This removal has to come before the nested raise,
        // which would otherwise call this listener again without end.
        onInit.remove(Signal::Listener::fromCallable(&selfId, [] {}));
        onInit.remove(victimListener);
        onInit.raise();
    });
    onInit.add(remover);
    onInit.add(victimListener);
    Listener tail(log, "tail");
    onInit.add(Signal::Listener::make<&Listener::onAny>(&tail));

    onInit.raise();
    EXPECT_THAT(log, ElementsAre("remover", "tail", "tail"));  // inner raise: tail; then the outer reaches tail

    log.clear();
    onInit.raise();
    EXPECT_THAT(log, ElementsAre("tail"));
    EXPECT_EQ(onInit.listenerCount(), 1u);
}

}  // namespace
