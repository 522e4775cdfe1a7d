#include "game/core/GameEvent.h"

#include <utility>

GameEvent::GameEvent(std::string_view type, bool bubbles, std::any data)
    : mType(type), mBubbles(bubbles), mData(std::move(data)) {}

GameEvent& GameEvent::reset(std::string_view type, bool bubbles, std::any data) {
    mTarget = nullptr;
    mCurrentTarget = nullptr;
    mStopsPropagation = false;
    mStopsImmediatePropagation = false;
    mType.assign(type);
    mBubbles = bubbles;
    mData = std::move(data);
    return *this;
}

std::unique_ptr<GameEvent> GameEvent::fromPool(std::string_view type, bool bubbles, std::any data) {
    if (sEventPool.empty()) return std::make_unique<GameEvent>(type, bubbles, std::move(data));
    std::unique_ptr<GameEvent> event = std::move(sEventPool.back());
    sEventPool.pop_back();
    event->reset(type, bubbles, std::move(data));
    return event;
}

void GameEvent::toPool(std::unique_ptr<GameEvent> event) {
    if (!event) return;
    event->mData.reset();
    event->mTarget = nullptr;
    event->mCurrentTarget = nullptr;
    sEventPool.push_back(std::move(event));
}
