#pragma once
// Tells subscribers when the application goes to the foreground or the background. The desktop front end
// raises it on window focus changes; tests raise it by hand.
//
// Listeners run on the thread that calls raise(), like the mobile SDK's notifier whose listeners run on
// its own thread: a listener that touches objects hops to the frame loop itself.
//
// Thread-safety: every operation is safe from any thread. A listener may unsubscribe (itself or another)
// while being called; the raise in progress still calls the listeners it started with.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class AppState { Foreground, Background };

[[nodiscard]] std::string_view toString(AppState state);

class AppStateNotifier {
public:
    using Listener = std::function<void(AppState)>;
    using SubscriptionId = std::uint64_t;

    AppStateNotifier() = default;
    AppStateNotifier(const AppStateNotifier&) = delete;
    AppStateNotifier& operator=(const AppStateNotifier&) = delete;

    // The id is never 0, so 0 can mean "not subscribed" in callers.
    SubscriptionId subscribe(Listener listener);
    void unsubscribe(SubscriptionId id);

    void raise(AppState state);

    [[nodiscard]] std::size_t listenerCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<SubscriptionId, Listener>> listeners_;
    SubscriptionId nextId_ = 1;
};

}  // namespace platform
