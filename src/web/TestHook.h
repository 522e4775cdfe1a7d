#pragma once
// A read-only view of the game for the browser test. window.kestrelTest.state() in the page gives, in
// the page's CSS pixels, where the airplanes in the air are (and whether a press there takes hold of
// one), where the runway (the landing zone) and its touch-down point are, the buttons and texts of the
// window the game waits at, the level's landings and losses, and the frame benchmark's figures.
// window.kestrelTest.saved() gives the profile as the data directory holds it, read back and
// deciphered from its file, not taken from memory. The test draws and taps with real touch events
// through the page's input; nothing here changes the game.
//
// For a whole play-through the hook also lends the test the simulator's planner (the one its autopilot
// draws with): window.kestrelTest.plan(lastDrawn) gives, for the airplane that needs a path most, where
// to press and the way to draw (the points a finger passes frame by frame, in the world and on the page),
// and kestrelTest.over() where a world point of that way is on the page now (the camera shakes on a
// crash). `lastDrawn` tells the planner that the way it gave before was drawn, so it counts on that
// airplane flying it. The planner only reads the scene; the test's finger does the drawing.

namespace engine {
class Engine;
}

namespace frontend {
class AdScreen;
}

namespace web {

class FrameBench;

// Defines window.kestrelTest; `bench` (may be null) adds the frame benchmark's figures to the state, and
// `ads` (may be null) the full-screen ad on screen with its close button, and keeps plans from pressing
// where a banner lies.
void installTestHook(engine::Engine& engine, const FrameBench* bench, frontend::AdScreen* ads);

}  // namespace web
