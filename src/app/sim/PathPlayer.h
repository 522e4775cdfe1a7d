#pragma once
// Who draws the flight paths in a simulator run: fed once before each frame of a level in play, told
// when the level ends or a window comes up.

namespace sim {

class PathPlayer {
public:
    virtual ~PathPlayer() = default;
    // Feeds the pointer for this frame; called before each engine tick. `now` is game time in seconds.
    virtual void beforeFrame(double now) = 0;
    // Forgets every plan and lifts the finger (a level ended or restarted, or a window came up).
    virtual void reset() = 0;
};

}  // namespace sim
