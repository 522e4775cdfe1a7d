/*
 * Builds an event with null targets and both stop flags clear.
 */
#include "game/core/GameEvent.h"

#include <utility>

GameEvent::GameEvent(std::string_view type, bool bubbles, std::any data)
    : mType(type), mBubbles(bubbles), mData(std::move(data)) {}
