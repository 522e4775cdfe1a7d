#pragma once
// The page around the engine: the data directory in IndexedDB, the frame loop of the browser, the
// pointer and the back key, the game area's size. No threads: everything runs on the page's one thread,
// between the browser's frames.

namespace web {

// Mounts the data directory, loads it from IndexedDB and then starts the game; returns at once (the
// browser's event loop runs the rest).
void startPage();

}  // namespace web
