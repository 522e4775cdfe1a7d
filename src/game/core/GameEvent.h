#pragma once
// The record that the event bus delivers. Events are recycled through one process-wide pool so that a
// send in the steady state allocates nothing: the pool grows to the deepest nesting of sends ever in
// progress and never shrinks.

#include <any>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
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
    GameEvent& reset(std::string_view type, bool bubbles, std::any data);

    // The event put back last, reset to the arguments, or a new one when the pool is empty.
    [[nodiscard]] static std::unique_ptr<GameEvent> fromPool(std::string_view type, bool bubbles = false,
                                                             std::any data = {});
    // Drops the data and both targets (so the pool keeps no payload alive) and keeps the event for reuse.
    static void toPool(std::unique_ptr<GameEvent> event);
    // Idle events in the pool; tests use it to prove that a send took, or did not take, an event.
    [[nodiscard]] static std::size_t poolSize() { return sEventPool.size(); }

private:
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
