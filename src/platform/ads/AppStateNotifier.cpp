/*
 * Keeps listeners under a mutex in the order they subscribed. raise() copies that list and calls
 * the copy, so a change to the list during a raise counts from the next one.
 */
#include "platform/ads/AppStateNotifier.h"

#include <algorithm>

namespace platform {

std::string_view toString(AppState state) {
    return state == AppState::Foreground ? "Foreground" : "Background";
}

AppStateNotifier::SubscriptionId AppStateNotifier::subscribe(Listener listener) {
    std::lock_guard lock(mutex_);
    const SubscriptionId id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void AppStateNotifier::unsubscribe(SubscriptionId id) {
    std::lock_guard lock(mutex_);
    // An unknown id, 0 included, matches no entry, so a repeated unsubscribe does nothing.
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void AppStateNotifier::raise(AppState state) {
    std::vector<std::pair<SubscriptionId, Listener>> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = listeners_;
    }
    // Called without the lock so that a listener may subscribe or unsubscribe.
    for (auto& [id, listener] : snapshot) {
        // Calling an empty std::function would throw std::bad_function_call.
        if (listener) listener(state);
    }
}

std::size_t AppStateNotifier::listenerCount() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
}

}  // namespace platform
