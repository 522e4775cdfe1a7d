#pragma once
// The record that the event bus delivers. Events are recycled through one process-wide pool so that a
// send in the steady state allocates nothing: the pool grows to the deepest nesting of sends ever in
// progress and never shrinks.

#include <any>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EventDispatcher;

class GameEvent {
public:
    explicit GameEvent(std::string_view type, bool bubbles = false, std::any data = {});
    GameEvent(const GameEvent&) = delete;
    GameEvent& operator=(const GameEvent&) = delete;

    void stopPropagation() { mStopsPropagation = true; }
    void stopImmediatePropagation() {
        mStopsPropagation = true;
        mStopsImmediatePropagation = true;
    }

    [[nodiscard]] bool bubbles() const { return mBubbles; }
    [[nodiscard]] EventDispatcher* target() const { return mTarget; }
    [[nodiscard]] EventDispatcher* currentTarget() const { return mCurrentTarget; }
    [[nodiscard]] const std::string& type() const { return mType; }
    [[nodiscard]] const std::any& data() const { return mData; }

    // Written by the dispatcher while it delivers.
    void setTarget(EventDispatcher* value) { mTarget = value; }
    void setCurrentTarget(EventDispatcher* value) { mCurrentTarget = value; }
    void setData(std::any value) { mData = std::move(value); }
    [[nodiscard]] bool stopsPropagation() const { return mStopsPropagation; }
    [[nodiscard]] bool stopsImmediatePropagation() const { return mStopsImmediatePropagation; }

    // Clears both targets and both stop flags and sets the three given fields. The type text keeps its
    // capacity, so reusing an event for a type no longer than any it carried before allocates nothing.
    GameEvent& reset(std::string_view type, bool bubbles, std::any data) {
        mTarget = nullptr;
        mCurrentTarget = nullptr;
        mStopsPropagation = false;
        mStopsImmediatePropagation = false;
        // A reused event most often carries the same type again; its text then stays as it is.
        if (!sameType(mType, type)) mType.assign(type);
        mBubbles = bubbles;
        mData = std::move(data);
        return *this;
    }

    // The event put back last, reset to the arguments, or a new one when the pool is empty.
    [[nodiscard]] static std::unique_ptr<GameEvent> fromPool(std::string_view type, bool bubbles = false,
                                                             std::any data = {}) {
        if (sEventPool.empty()) return std::make_unique<GameEvent>(type, bubbles, std::move(data));
        std::unique_ptr<GameEvent> event = std::move(sEventPool.back());
        sEventPool.pop_back();
        event->reset(type, bubbles, std::move(data));
        return event;
    }
    // Drops the data and both targets (so the pool keeps no payload alive) and keeps the event for reuse.
    static void toPool(std::unique_ptr<GameEvent> event) {
        if (!event) return;
        event->mData.reset();
        event->mTarget = nullptr;
        event->mCurrentTarget = nullptr;
        sEventPool.push_back(std::move(event));
    }

    // Whether two event types are the same text: the same as ==, quicker for texts as short as event
    // types are.
    [[nodiscard]] static bool sameType(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        const char* p = a.data();
        const char* q = b.data();
        if (n > 16) return std::memcmp(p, q, n) == 0;
        if (n >= 8) return sameWords<std::uint64_t>(p, q, n);
        if (n >= 4) return sameWords<std::uint32_t>(p, q, n);
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != q[i]) return false;
        return true;
    }
    // Idle events in the pool; tests use it to prove that a send took, or did not take, an event.
    [[nodiscard]] static std::size_t poolSize() { return sEventPool.size(); }

private:
    // The first and the last sizeof(Word) bytes of two texts of n bytes, sizeof(Word) <= n <= 2 * sizeof(Word),
    // cover them whole.
    template <class Word>
    static bool sameWords(const char* p, const char* q, std::size_t n) {
        Word p0, p1, q0, q1;
        std::memcpy(&p0, p, sizeof(Word));
        std::memcpy(&q0, q, sizeof(Word));
        std::memcpy(&p1, p + n - sizeof(Word), sizeof(Word));
        std::memcpy(&q1, q + n - sizeof(Word), sizeof(Word));
        return ((p0 ^ q0) | (p1 ^ q1)) == 0;
    }

    // A vector's default constructor is constexpr, so the pool is ready before any static initialiser
    // that might send an event.
    static inline std::vector<std::unique_ptr<GameEvent>> sEventPool;

    EventDispatcher* mTarget = nullptr;
    EventDispatcher* mCurrentTarget = nullptr;
    std::string mType;
    bool mBubbles = false;
    bool mStopsPropagation = false;
    bool mStopsImmediatePropagation = false;
    std::any mData;
};
