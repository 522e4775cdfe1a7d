#pragma once
// Draws the engine's frame with SDL2: the sky, the field through the main camera, the canvas on top, and
// last whatever overlay the app sets (the house-ad network's full-screen advertisements). It draws into
// a window's renderer or into an offscreen surface through SDL's software renderer, which needs no window
// and no display (tests, the benchmark, screenshots).
//
// Coordinates: the engine's screen pixels (origin bottom left, y up) fill the viewport; the renderer
// flips them for SDL. The viewport lets a window letterbox the portrait game area.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "frontend/CollisionWarning.h"
#include "frontend/FrameSignature.h"
#include "frontend/PictureCache.h"
#include "frontend/SdlHandles.h"
#include "frontend/WorldPictures.h"

namespace engine {
class Engine;
struct UiDrawItem;
}  // namespace engine

namespace frontend {

class SdlRenderer : public engine::Renderer {
public:
    // Draws through a window's renderer, which the caller owns and presents.
    SdlRenderer(SDL_Renderer* target, engine::Resources& resources);
    // A software renderer on a surface of its own, width x height pixels; nullptr (logged) when SDL cannot
    // make one.
    [[nodiscard]] static std::unique_ptr<SdlRenderer> offscreen(int width, int height, engine::Resources& resources);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void render(engine::Engine& engine) override;

    // Where the game area lies in the output, in output pixels; the rest is cleared black. Unset: the
    // whole output.
    void setViewport(const SDL_Rect& viewport) { viewport_ = viewport; }

    // Drawn after the canvas, every frame, with this renderer's helpers below. The app hands it to the
    // ad network's drawing of full-screen advertisements.
    using Overlay = std::function<void(SdlRenderer& renderer, engine::Engine& engine)>;
    void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }

    // The window's idle mode: a frame that would look the same as the last one drawn is left undrawn (and
    // must not be presented), unless something moves on its own, redraw() was asked for, or half a second
    // passed since the last drawn frame (which also catches what the signature does not read).
    void setSkipUnchanged(bool on) { skipUnchanged_ = on; }
    // What the overlay draws this frame, folded into the frame's signature; `moving`: it animates.
    void setOverlaySignature(std::uint64_t hash, bool moving) {
        overlayHash_ = hash;
        overlayMoving_ = moving;
    }
    void redraw() { redraw_ = true; }
    // Whether the last render() drew (and so wants presenting).
    [[nodiscard]] bool drewLastFrame() const { return drewLastFrame_; }

    // ---- drawing helpers, in engine screen pixels (for overlays) ----
    void fillRect(const engine::UiBox& box, const engine::Color& color);
    // A picture stretched over `box`; a missing picture fills the box with `color` instead.
    void drawPicture(std::string_view path, const engine::UiBox& box, const engine::Color& color);
    // The part of a picture swept clockwise from 12 o'clock through `fill` (0..1) of a turn: countdowns.
    void drawPictureRadial(std::string_view path, const engine::UiBox& box, float fill, const engine::Color& color);
    void drawText(std::string_view utf8, const engine::UiBox& box, float pixelSize, const engine::Color& color,
                  engine::UiText::Alignment alignment = engine::UiText::Alignment::Center, std::string_view font = {});

    // The offscreen surface (nullptr when drawing into a window). Pixels are complete after render().
    [[nodiscard]] SDL_Surface* surface() const { return surface_.get(); }
    // Writes the offscreen surface as a PNG; false (logged) when there is none or the write fails.
    bool savePng(const std::filesystem::path& file) const;

    [[nodiscard]] const CollisionWarning& collisionWarning() const { return warning_; }
    [[nodiscard]] PictureCache& pictures() { return *pictures_; }
    [[nodiscard]] SDL_Renderer* sdlRenderer() const { return renderer_; }

private:
    SdlRenderer(SurfacePtr surface, RendererPtr owned, engine::Resources& resources);

    struct Projected {
        SDL_FPoint center;
        SDL_FPoint halfRight;  // SDL pixels, y down
        SDL_FPoint halfUp;
        bool visible = false;
    };

    void drawSky(engine::Engine& engine);
    void drawWorld(engine::Engine& engine);
    void drawCanvas(engine::Engine& engine);
    void drawUiItem(const engine::UiDrawItem& item);
    // A plain image with a frame (UiImage::cornerRadius, borderWidth, shadowSize): shadow, border, fill.
    void drawFramedPanel(const engine::UiDrawItem& item, const engine::Color& fill);
    // Fills the outline `ring` (a closed contour) as a fan about `centre`, and, when `fade` is given (a
    // contour of the same length), the band from `ring` out to `fade` shading from `color` to clear.
    void fillContour(const std::vector<SDL_FPoint>& ring, SDL_FPoint centre, const SDL_Color& color,
                     const std::vector<SDL_FPoint>* fade = nullptr);
    // The band between two closed contours of the same length, in `color`, or shading from `color` at
    // `from` to clear at `to` when `fadeOut`.
    void fillBand(const std::vector<SDL_FPoint>& from, const std::vector<SDL_FPoint>& to, const SDL_Color& color,
                  bool fadeOut);
    void drawRadial(SDL_Texture* texture, const engine::UiBox& box, float fill, const SDL_Color& color);
    void drawQuad(SDL_Texture* texture, const Projected& q, const SDL_Color& color);
    [[nodiscard]] Projected project(const engine::Vec3& center, const engine::Vec3& halfRight,
                                    const engine::Vec3& halfUp) const;
    [[nodiscard]] SDL_FPoint toSdl(engine::Vec2 p) const { return {p.x, height_ - p.y}; }
    [[nodiscard]] SDL_FRect toSdl(const engine::UiBox& b) const {
        return {b.min.x, height_ - b.max.y, b.width(), b.height()};
    }
    [[nodiscard]] engine::Vec3 worldToSdl(const engine::Vec3& world) const;

    SurfacePtr surface_;
    RendererPtr owned_;
    SDL_Renderer* renderer_;
    std::unique_ptr<PictureCache> pictures_;
    std::optional<SDL_Rect> viewport_;
    Overlay overlay_;
    bool skipUnchanged_ = false;
    bool redraw_ = true;
    bool drewLastFrame_ = false;
    std::uint64_t overlayHash_ = 0;
    bool overlayMoving_ = false;
    FrameSignature lastDrawn_;
    std::uint64_t lastDrawnTicks_ = 0;
    CollisionWarning warning_;
    float width_ = 0;
    float height_ = 0;
    engine::Mat4 viewProjection_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// Renders the engine's present frame offscreen at width x height and writes it as a PNG (for the
// simulator's screenshots). The engine's screen size is set to width x height for the draw and put back
// after, so the canvas lays out for the picture's size. False (logged) on failure.
bool renderToPng(engine::Engine& engine, const std::filesystem::path& file, int width, int height);

}  // namespace frontend
