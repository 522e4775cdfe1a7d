#pragma once
// The page around the engine: the data directory in IndexedDB, the frame loop of the browser, the
// pointer and the back key (the advertisements' first), the game area's size, the sound, and what the
// game is told when the page is hidden or left (PageLifecycle). No threads: everything runs on the
// page's one thread, between the browser's frames.

namespace web {

// Mounts the data directory, loads it from IndexedDB and then starts the game; returns at once (the
// browser's event loop runs the rest).
void startPage();

}  // namespace web
