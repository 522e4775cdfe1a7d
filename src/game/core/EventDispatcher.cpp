/*
 * Keeps listeners in lists by event type and calls them in the order they were added. A send looks
 * up its list once, then passes it through deliver, which sets the event's target, to invokeList,
 * which runs the loop. The count of running deliveries governs changes made meanwhile: while it is
 * above zero, expired listeners stay in their lists and removed lists are emptied and parked, so
 * that a loop further up the stack can still read the list it walks.
 */
#include "game/core/EventDispatcher.h"

#include <algorithm>
#include <utility>

class EventDispatcher::DeliveryScope {
public:
    explicit DeliveryScope(EventDispatcher& d) : d_(d) { ++d_.mDeliveries; }
    ~DeliveryScope() {
        // Only the outermost delivery frees the parked lists; an inner one that brings the count
        // from 2 to 1 leaves them for the loop outside it.
        if (--d_.mDeliveries == 0) d_.mRetired.clear();
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    EventDispatcher& d_;
};

EventDispatcher::EventDispatcher() = default;
EventDispatcher::~EventDispatcher() = default;

EventDispatcher::ListenerList* EventDispatcher::findList(std::string_view type) const {
    // Only hits are remembered, so a type without a list is searched for each time and a list
    // added later is found.
    if (mFoundList && GameEvent::sameType(mFoundType, type)) return mFoundList;
    if (!mEventListeners) return nullptr;
    auto it = mEventListeners->find(type);
    if (it == mEventListeners->end()) return nullptr;
    // The key lives in the map's node, which stays put until the entry is erased.
    mFoundType = it->first;
    mFoundList = it->second.get();
    return mFoundList;
}

void EventDispatcher::pruneExpired(ListenerList& list) {
    std::erase_if(list, [](const EventDelegate& d) { return d.expired(); });
}

void EventDispatcher::retire(std::unique_ptr<ListenerList> list) {
    if (!list) return;
    // Emptying ends a running loop, which checks its index against the list's size after each
    // listener. The list object must outlive that check, hence the parking below.
    list->clear();
    if (mDeliveries > 0) mRetired.push_back(std::move(list));
}

void EventDispatcher::addEventListener(std::string_view type, const EventDelegate& listener) {
    if (listener.empty()) return;
    if (!mEventListeners) mEventListeners = std::make_unique<ListenerMap>();
    auto it = mEventListeners->find(type);
    if (it == mEventListeners->end()) {
        auto list = std::make_unique<ListenerList>();
        list->push_back(listener);
        mEventListeners->emplace(std::string(type), std::move(list));
        return;
    }
    ListenerList& list = *it->second;
    // Erasing expired entries shifts the ones behind them, which would make a running loop skip
    // some, so this waits until nothing is being delivered.
    if (mDeliveries == 0) pruneExpired(list);
    if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void EventDispatcher::removeEventListener(std::string_view type, const EventDelegate& listener) {
    ListenerList* list = findList(type);
    if (!list || list->empty()) return;
    auto it = std::find(list->begin(), list->end(), listener);
    if (it != list->end()) list->erase(it);
    if (mDeliveries == 0) pruneExpired(*list);
}

void EventDispatcher::removeEventListeners(std::string_view type) {
    if (!mEventListeners) return;
    // The remembered list may be the one retired here, and its key goes with the map entry; kept,
    // they would dangle at the next lookup.
    mFoundType = {};
    mFoundList = nullptr;
    if (type.empty()) {
        for (auto& entry : *mEventListeners) retire(std::move(entry.second));
        mEventListeners->clear();
        return;
    }
    auto it = mEventListeners->find(type);
    if (it == mEventListeners->end()) return;
    retire(std::move(it->second));
    mEventListeners->erase(it);
}

void EventDispatcher::dispatchEvent(GameEvent& event) {
    ListenerList* list = findList(event.type());
    if (!event.bubbles() && !list) return;
    deliver(event, list);
}

void EventDispatcher::deliver(GameEvent& event, ListenerList* list) {
    EventDispatcher* previousTarget = event.target();
    event.setTarget(this);
    invokeList(event, list);
    // An event sent on from another dispatcher's delivery gets its earlier target back; a fresh
    // one keeps this dispatcher as its target.
    if (previousTarget) event.setTarget(previousTarget);
}

bool EventDispatcher::invokeEvent(GameEvent& event) {
    return invokeList(event, findList(event.type()));
}

bool EventDispatcher::invokeList(GameEvent& event, ListenerList* list) {
    if (!list || list->empty()) return false;
    const std::size_t count = list->size();
    event.setCurrentTarget(this);
    DeliveryScope scope(*this);
    for (std::size_t i = 0; i < count && i < list->size(); ++i) {
        // Safe although a listener may add or remove listeners and so move the element it was called
        // through: a delegate reads all it needs before the call and nothing of itself after it.
        (*list)[i].invoke(event);
        if (event.stopsImmediatePropagation()) return true;
    }
    return event.stopsPropagation();
}

void EventDispatcher::dispatchEventWith(std::string_view type, bool bubbles, std::any data) {
    ListenerList* list = findList(type);
    // A list with nothing but expired listeners counts as nobody listening. A bubbling send skips
    // this check and is delivered even with a null list.
    if (!bubbles) {
        bool live = false;
        if (list)
            for (const EventDelegate& d : *list)
                if (!d.expired()) {
                    live = true;
                    break;
                }
        if (!live) return;
    }

    // Returns the event even when a listener throws, so an error cannot drain the pool.
    struct PoolReturn {
        std::unique_ptr<GameEvent> event;
        ~PoolReturn() { GameEvent::toPool(std::move(event)); }
    } held{GameEvent::fromPool(type, bubbles, std::move(data))};
    deliver(*held.event, list);
}

bool EventDispatcher::hasLiveListener(const ListenerList* list) {
    return list && std::any_of(list->begin(), list->end(), [](const EventDelegate& d) { return !d.expired(); });
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    return hasLiveListener(findList(type));
}
