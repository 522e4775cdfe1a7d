#pragma once
// What a frame would show, folded into one number, so the window can leave a frame that would look the
// same as the last one undrawn and sleep until something changes. It covers what the renderer reads: the
// screen and the sky, the camera, every drawn sprite and path ribbon, and the canvas's draw items. A
// particle effect that plays is motion whatever the numbers say: `moving` is set.

#include <cstdint>

namespace engine {
class Engine;
}

namespace frontend {

struct FrameSignature {
    std::uint64_t hash = 0;
    bool moving = false;  // something animates on its own (particles): draw every frame
    bool operator==(const FrameSignature&) const = default;
};

[[nodiscard]] FrameSignature frameSignature(engine::Engine& engine);

}  // namespace frontend
