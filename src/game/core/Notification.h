#pragma once
// Listeners of the game's notifications and of its event bus.
//
// A Delegate is a callable bound either to a receiver (an engine object, held weakly, so a destroyed
// receiver is never called) or to nothing (free functions, lambdas). Two delegates are equal when they
// name the same receiver and the same handler; that is what duplicate checks and removal compare, so a
// delegate can always be rebuilt from scratch to remove the one that was added earlier.
//
// A Notification is an ordered list of such listeners that a component raises (OnInit, onHide, ...).

#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace delegate_detail {
// One distinct, writable object per handler: its address is the handler's identity. Writable so that
// identical-code/data folding in the linker can never merge two identities.
template <auto Handler>
inline char handlerTag = 0;
}  // namespace delegate_detail

template <class... Args>
class Delegate {
public:
    using Callable = std::function<void(Args...)>;

    Delegate() = default;

    // Member handler of an engine object; the handler may take the arguments or nothing at all.
    template <auto Handler, class R>
    [[nodiscard]] static Delegate make(R* receiver) {
        static_assert(std::is_base_of_v<engine::Object, R>, "a delegate's receiver must be an engine::Object");
        static_assert(std::is_member_function_pointer_v<decltype(Handler)>,
                      "make<&Type::handler>(receiver) takes a member function");
        assert(receiver && "a bound delegate needs a receiver; use make<&function>() for free functions");
        Delegate d;
        d.bound_ = true;
        d.receiver_ = receiver ? static_cast<const engine::Object*>(receiver)->objectId() : engine::ObjectId{};
        d.identity_ = &delegate_detail::handlerTag<Handler>;
        d.thunk_ = [](const Delegate&, engine::Object* object, Args&... args) {
            R* self = static_cast<R*>(object);
            if constexpr (std::is_invocable_v<decltype(Handler), R*, Args&...>) {
                std::invoke(Handler, self, args...);
            } else {
                std::invoke(Handler, self);
            }
        };
        return d;
    }

    // Free function; it is its own identity.
    template <auto Function>
    [[nodiscard]] static Delegate make() {
        static_assert(!std::is_member_function_pointer_v<decltype(Function)>,
                      "a member handler needs its receiver: make<&Type::handler>(receiver)");
        Delegate d;
        d.identity_ = &delegate_detail::handlerTag<Function>;
        d.thunk_ = [](const Delegate&, engine::Object*, Args&... args) {
            if constexpr (std::is_invocable_v<decltype(Function), Args&...>) {
                std::invoke(Function, args...);
            } else {
                std::invoke(Function);
            }
        };
        return d;
    }

    // Any callable. A lambda has no identity that survives a copy, so the caller names one (usually the
    // address of something it owns) and passes the same one again to remove it.
    [[nodiscard]] static Delegate fromCallable(const void* identity, Callable callable) {
        return fromCallable(nullptr, identity, std::move(callable));
    }
    // The same, but only called while `receiver` lives, and equal only to delegates of that receiver.
    [[nodiscard]] static Delegate fromCallable(engine::Object* receiver, const void* identity, Callable callable) {
        assert(identity && "a callable listener needs an identity, or it could never be removed");
        assert(callable && "an empty callable would be a listener that does nothing");
        Delegate d;
        d.bound_ = receiver != nullptr;
        d.receiver_ = receiver ? receiver->objectId() : engine::ObjectId{};
        d.identity_ = identity;
        d.callable_ = std::make_shared<const Callable>(std::move(callable));
        d.thunk_ = [](const Delegate& self, engine::Object*, Args&... args) {
            // Holding our own share keeps the callable alive if it removes itself while it runs.
            std::shared_ptr<const Callable> keep = self.callable_;
            (*keep)(args...);
        };
        return d;
    }

    [[nodiscard]] bool operator==(const Delegate& other) const {
        return identity_ == other.identity_ && bound_ == other.bound_ && receiver_ == other.receiver_;
    }

    [[nodiscard]] bool empty() const { return thunk_ == nullptr; }
    [[nodiscard]] bool bound() const { return bound_; }
    [[nodiscard]] engine::ObjectId receiver() const { return receiver_; }
    // A bound delegate whose receiver has been destroyed: it will never be called again.
    [[nodiscard]] bool expired() const { return bound_ && !engine::Object::isAlive(receiver_); }

    // Calls the handler; false (and nothing called) when the receiver is gone.
    bool invoke(Args&... args) const {
        if (!thunk_) return false;
        engine::Object* object = nullptr;
        if (bound_) {
            object = engine::Object::lookup(receiver_);
            if (!object) return false;
        }
        thunk_(*this, object, args...);
        return true;
    }

private:
    using Thunk = void (*)(const Delegate&, engine::Object*, Args&...);

    bool bound_ = false;
    engine::ObjectId receiver_;
    const void* identity_ = nullptr;
    Thunk thunk_ = nullptr;
    std::shared_ptr<const Callable> callable_;
};

// Listeners run in the order they were added. Like a multicast delegate, adding an equal listener twice
// makes it run twice, and remove() takes away the one added last. A raise works on the listeners present
// when it began: one added meanwhile waits for the next raise, one removed meanwhile is not called.
template <class... Args>
class Notification {
public:
    using Listener = Delegate<Args...>;

    void add(const Listener& listener) {
        if (listener.empty()) return;
        if (raising_ == 0) pruneExpired();
        entries_.push_back(Entry{listener, false});
    }

    void remove(const Listener& listener) {
        for (std::size_t i = entries_.size(); i-- > 0;) {
            if (entries_[i].removed || !(entries_[i].listener == listener)) continue;
            if (raising_ > 0) {
                // Erasing would shift the entries under the running raise; mark now, compact after it.
                entries_[i].removed = true;
                hasRemoved_ = true;
            } else {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }

    void raise(Args... args) {
        const std::size_t count = entries_.size();
        RaiseScope scope(*this);
        for (std::size_t i = 0; i < count; ++i) {
            if (entries_[i].removed) continue;
            // A copy, because the listener may add listeners and so move the entries.
            const Listener listener = entries_[i].listener;
            listener.invoke(args...);
        }
    }

    [[nodiscard]] bool hasListeners() const {
        for (const Entry& e : entries_) {
            if (!e.removed && !e.listener.expired()) return true;
        }
        return false;
    }

    [[nodiscard]] std::size_t listenerCount() const {
        std::size_t n = 0;
        for (const Entry& e : entries_) n += (!e.removed && !e.listener.expired()) ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        Listener listener;
        bool removed;
    };

    class RaiseScope {
    public:
        explicit RaiseScope(Notification& n) : n_(n) { ++n_.raising_; }
        ~RaiseScope() {
            if (--n_.raising_ == 0 && n_.hasRemoved_) n_.compact();
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;

    private:
        Notification& n_;
    };

    void compact() {
        std::erase_if(entries_, [](const Entry& e) { return e.removed; });
        hasRemoved_ = false;
    }
    void pruneExpired() {
        std::erase_if(entries_, [](const Entry& e) { return e.listener.expired(); });
    }

    std::vector<Entry> entries_;
    int raising_ = 0;
    bool hasRemoved_ = false;
};
