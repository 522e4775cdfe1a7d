#pragma once
// What the game is told when the page is hidden (another tab, the phone's home screen), shown again or
// left (the tab closed, the browser gone to another address): the same as the desktop's window when it
// is minimised, restored or closed. Hidden: the game goes to the background (the ad network's
// application state), its profile is saved, and the data directory is written back to IndexedDB, since a
// phone may end a hidden page without a word. Shown: the game comes back to the foreground. Left: the
// profile is saved and written back, as on the desktop's way out.
//
// The page repeats itself (visibilitychange and pagehide both come when a tab closes): the state changes
// are told once each, and a save always comes before the write-back that carries it.

#include <functional>

namespace web {

class PageLifecycle {
public:
    struct Hooks {
        // The game's application state: false to the background, true back to the foreground.
        std::function<void(bool visible)> applicationVisible;
        // The profile to the data directory.
        std::function<void()> saveProfile;
        // The data directory to IndexedDB.
        std::function<void()> writeBack;
    };
    explicit PageLifecycle(Hooks hooks) : hooks_(std::move(hooks)) {}

    void visibilityChanged(bool visible);
    void leaving();

    [[nodiscard]] bool visible() const { return visible_; }

private:
    void keep();

    Hooks hooks_;
    bool visible_ = true;
};

}  // namespace web
