#pragma once
// One frame of a run on the virtual clock.

namespace engine {
class Engine;
}
namespace platform {
class HouseAdNetwork;
}

namespace sim {

// Ticks the engine by `seconds` of game time. The house-ad network answers from its own thread, so its
// answers are awaited before the frame and after it: every run with the same seed then sees each answer
// in the same frame. Before it, so that what the run did between frames (an ad closed) has been answered
// when the engine takes the answers at the frame's start, not sooner or later as the threads happen to
// run; after it, for what the frame itself asked. `ads` may be null.
void playVirtualFrame(engine::Engine& engine, double seconds, platform::HouseAdNetwork* ads);

}  // namespace sim
