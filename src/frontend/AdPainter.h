#pragma once
// The few drawing calls the advertisements are made of, in engine screen pixels (origin bottom left):
// the desktop's SDL renderer and the browser's canvas each draw them their own way.

#include <string_view>

#include "engine/math/Math.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"

namespace frontend {

class AdPainter {
public:
    virtual ~AdPainter() = default;
    virtual void fillRect(const engine::UiBox& box, const engine::Color& color) = 0;
    // A picture stretched over `box`; a missing picture fills the box with `color` instead.
    virtual void drawPicture(std::string_view path, const engine::UiBox& box, const engine::Color& color) = 0;
    // The part of a picture swept clockwise from 12 o'clock through `fill` (0..1) of a turn: countdowns.
    virtual void drawPictureRadial(std::string_view path, const engine::UiBox& box, float fill,
                                   const engine::Color& color) = 0;
    virtual void drawText(std::string_view utf8, const engine::UiBox& box, float pixelSize, const engine::Color& color,
                          engine::UiText::Alignment alignment, std::string_view font) = 0;
};

// An ad painter over a renderer that has the same four calls (the SDL renderer, the browser's canvas).
template <class Renderer>
class RendererAdPainter final : public AdPainter {
public:
    explicit RendererAdPainter(Renderer& renderer) : r_(renderer) {}
    void fillRect(const engine::UiBox& box, const engine::Color& color) override { r_.fillRect(box, color); }
    void drawPicture(std::string_view path, const engine::UiBox& box, const engine::Color& color) override {
        r_.drawPicture(path, box, color);
    }
    void drawPictureRadial(std::string_view path, const engine::UiBox& box, float fill,
                           const engine::Color& color) override {
        r_.drawPictureRadial(path, box, fill, color);
    }
    void drawText(std::string_view utf8, const engine::UiBox& box, float pixelSize, const engine::Color& color,
                  engine::UiText::Alignment alignment, std::string_view font) override {
        r_.drawText(utf8, box, pixelSize, color, alignment, font);
    }

private:
    Renderer& r_;
};

}  // namespace frontend
