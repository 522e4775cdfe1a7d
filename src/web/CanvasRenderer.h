#pragma once
// Draws the engine's frame on the page's 2D canvas: the sky, the field through the main camera (pictures,
// path ribbons, explosions, the collision warning's halos) and the canvas' UI on top, from the same
// draw lists the desktop renderer takes. Pictures are the art's SVG files drawn by the browser itself
// (read from the packed resources once, then cached by the page); texts are the canvas' own.
//
// Coordinates: the engine's screen pixels (origin bottom left, y up) fill the game area; the page's
// script letterboxes that area and scales it by the device pixel ratio (see shell.html).

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/math/Math.h"
#include "engine/render/Renderer.h"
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
    explicit CanvasRenderer(engine::Resources& resources) : resources_(resources) {}
    void render(engine::Engine& engine) override;

private:
    void drawWorld(engine::Engine& engine);
    void drawUiItem(const engine::UiDrawItem& item);
    // The file a picture path names in the packed resources ("" when there is none), looked up once.
    const std::string& pictureFile(std::string_view path);
    [[nodiscard]] engine::Vec3 toPage(const engine::Vec3& world) const;

    engine::Resources& resources_;
    std::unordered_map<std::string, std::string> files_;
    frontend::CollisionWarning warning_;
    engine::Mat4 viewProjection_{};
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace web
