#pragma once
// A read-only view of the game for the browser test. window.kestrelTest.state() in the page gives, in
// the page's CSS pixels, where the airplanes in the air are (and whether a press there takes hold of
// one), where the runway (the landing zone) and its touch-down point are, the buttons and texts of the
// window the game waits at, the level's landings and losses, and the frame benchmark's figures.
// window.kestrelTest.saved() gives the profile as the data directory holds it, read back and
// deciphered from its file, not taken from memory. The test draws and taps with real touch events
// through the page's input; nothing here changes the game.

namespace engine {
class Engine;
}

namespace web {

class FrameBench;

// Defines window.kestrelTest; `bench` (may be null) adds the frame benchmark's figures to the state.
void installTestHook(engine::Engine& engine, const FrameBench* bench);

}  // namespace web
