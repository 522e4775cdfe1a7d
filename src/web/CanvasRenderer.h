#pragma once
// Draws the engine's frame on the page's 2D canvas: the sky, the field through the main camera (pictures,
// path ribbons, explosions, the collision warning's halos), the canvas' UI on top (pictures tinted by
// their colour, fills cut straight or swept round, framed panels, turned pictures and texts) and last the
// overlay the page sets (the advertisements), from the same draw lists the desktop renderer takes.
// Pictures are the art's SVG files drawn by the browser itself (read from the packed resources once,
// then cached by the page); texts are the canvas' own.
//
// Coordinates: the engine's screen pixels (origin bottom left, y up) fill the game area; the page's
// script letterboxes that area and scales it by the device pixel ratio (see page/index.html).

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/math/Math.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "frontend/CollisionWarning.h"

namespace engine {
class Engine;
class Resources;
struct UiDrawItem;
}  // namespace engine

namespace web {

class CanvasRenderer : public engine::Renderer {
public:
    explicit CanvasRenderer(engine::Resources& resources);
    void render(engine::Engine& engine) override;

    // Drawn after the canvas, every frame, with the helpers below: the advertisements.
    using Overlay = std::function<void(CanvasRenderer& renderer, engine::Engine& engine)>;
    void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }

    // ---- drawing helpers, in engine screen pixels (for the overlay; the same as the desktop renderer's) ----
    void fillRect(const engine::UiBox& box, const engine::Color& color);
    void drawPicture(std::string_view path, const engine::UiBox& box, const engine::Color& color);
    void drawPictureRadial(std::string_view path, const engine::UiBox& box, float fill, const engine::Color& color);
    void drawText(std::string_view utf8, const engine::UiBox& box, float pixelSize, const engine::Color& color,
                  engine::UiText::Alignment alignment, std::string_view font);

private:
    void drawWorld(engine::Engine& engine);
    void drawUiItem(const engine::UiDrawItem& item);
    // A plain image with a frame (UiImage::cornerRadius, borderWidth, shadowSize): shadow, border, fill;
    // turned by `angle` (radians, clockwise on the page) about (px, py).
    void drawFramedPanel(const engine::UiDrawItem& item, const engine::Color& fill, float angle, float px, float py);
    // The file a picture path names in the packed resources ("" when there is none), looked up once.
    const std::string& pictureFile(std::string_view path);
    [[nodiscard]] engine::Vec3 toPage(const engine::Vec3& world) const;

    engine::Resources& resources_;
    std::unordered_map<std::string, std::string> files_;
    frontend::CollisionWarning warning_;
    Overlay overlay_;
    engine::Mat4 viewProjection_{};
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace web
