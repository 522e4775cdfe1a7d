#pragma once
// Player input as the game reads it: the pointer button "Fire1" (primary mouse button or first touch)
// with its screen position, and the back key. The front end or a test feeds events between frames;
// the frame loop latches them at the start of each frame, so "went down / went up this frame" hold
// for exactly one frame. Screen positions are in pixels, origin at the bottom left, y up.

#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Input {
public:
    // ---- feeding (front end, tests, simulator) ----
    void pointerDown(Vec2 position);
    void pointerMove(Vec2 position);
    void pointerUp(Vec2 position);
    void pressBack();

    // ---- the frame loop ----
    void beginFrame();

    // ---- reading (game code) ----
    // Only "Fire1" exists; other names read as never pressed.
    [[nodiscard]] bool getButtonDown(std::string_view button) const { return isFire(button) && down_; }
    [[nodiscard]] bool getButton(std::string_view button) const { return isFire(button) && held_; }
    [[nodiscard]] bool getButtonUp(std::string_view button) const { return isFire(button) && up_; }
    [[nodiscard]] Vec2 pointerPosition() const { return position_; }
    [[nodiscard]] bool backKeyDown() const { return back_; }

private:
    enum class Kind { Down, Move, Up, Back };
    struct Event {
        Kind kind;
        Vec2 position;
    };
    static bool isFire(std::string_view b) { return b == "Fire1"; }

    std::vector<Event> queue_;
    std::vector<Event> carried_;
    bool physicallyDown_ = false;
    bool down_ = false, held_ = false, up_ = false, back_ = false;
    Vec2 position_{};
};

}  // namespace engine
