#pragma once
// Named events between components that hold no references to each other. Delivery is synchronous and
// on the frame-loop thread only; nothing here is locked.
//
// Each event type has an ordered list of listeners. A delivery reads the number of listeners once when
// it starts, so a listener added meanwhile runs from the next send on, and a list that shrinks below the
// position reached ends the delivery. Listeners hold their receivers weakly: one whose receiver has been
// destroyed is skipped and later pruned, which matters because the game never removes a listener and the
// global dispatcher outlives every scene.

#include <any>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/GameEvent.h"
#include "game/core/Notification.h"

class EventDispatcher {
public:
    // A listener: a receiver and one of its handlers taking GameEvent& (or nothing), or a free callable.
    using EventDelegate = Delegate<GameEvent&>;

    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Appends `listener` to the list of `type` unless an equal one is already there.
    void addEventListener(std::string_view type, const EventDelegate& listener);
    // Removes the first equal listener of `type`; silent when there is none.
    void removeEventListener(std::string_view type, const EventDelegate& listener);
    // An empty `type` removes every listener of every type; otherwise only those of `type`. A delivery of
    // a removed type that is in progress ends after the listener that is running.
    void removeEventListeners(std::string_view type = {});

    template <auto Handler, class R>
    void addEventListener(std::string_view type, R* receiver) {
        addEventListener(type, EventDelegate::make<Handler>(receiver));
    }
    template <auto Handler, class R>
    void removeEventListener(std::string_view type, R* receiver) {
        removeEventListener(type, EventDelegate::make<Handler>(receiver));
    }

    // Delivers `event` to this dispatcher's listeners of its type.
    void dispatchEvent(GameEvent& event);
    // Calls the listeners of the event's type; true when one of them stopped propagation. The dispatcher's
    // own step of a delivery, public only so that the step can be observed on its own.
    bool invokeEvent(GameEvent& event);
    // What every sender uses: a pooled event, delivered, then returned to the pool. Listeners must not keep
    // the event after they return. A non-bubbling send to a type nobody listens to takes no event at all.
    void dispatchEventWith(std::string_view type, bool bubbles = false, std::any data = {});

    // True when `type` has at least one listener whose receiver still lives.
    [[nodiscard]] bool hasEventListener(std::string_view type) const;

private:
    using ListenerList = std::vector<EventDelegate>;
    // Lists live behind pointers so a delivery can keep walking a list that was taken out of the map.
    using ListenerMap = std::map<std::string, std::unique_ptr<ListenerList>, std::less<>>;

    class DeliveryScope;

    [[nodiscard]] ListenerList* findList(std::string_view type) const;
    [[nodiscard]] static bool hasLiveListener(const ListenerList* list);
    // The steps of a delivery once the list of the event's type has been looked up (null when absent).
    void deliver(GameEvent& event, ListenerList* list);
    bool invokeList(GameEvent& event, ListenerList* list);
    void retire(std::unique_ptr<ListenerList> list);
    static void pruneExpired(ListenerList& list);

    std::unique_ptr<ListenerMap> mEventListeners;
    // The entry last found by type (its key and list), so that sends of one type skip the walk through
    // the map; forgotten whenever an entry leaves the map.
    mutable std::string_view mFoundType;
    mutable ListenerList* mFoundList = nullptr;
    // Deliveries of this dispatcher in progress (they nest); while any runs, lists are never erased or
    // compacted under it, only emptied and parked in mRetired until the outermost one ends.
    int mDeliveries = 0;
    std::vector<std::unique_ptr<ListenerList>> mRetired;
};
