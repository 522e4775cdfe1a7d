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
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "frontend/CollisionWarning.h"
#include "frontend/DamageGrid.h"
#include "frontend/FrameSignature.h"
#include "frontend/PictureCache.h"
#include "frontend/PixelBuffer.h"
#include "frontend/SdlHandles.h"
#include "frontend/WorldPictures.h"

namespace engine {
class Engine;
class ParticleEffect;
class PathLine;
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
    // Draws the next frame whatever it shows, its still layer too (see below): after the window was
    // exposed or resized, or the renderer lost its textures.
    void redraw() {
        redraw_ = true;
        stillLayerValid_ = false;
    }
    // Rasterises the sky the game will set next (Engine::nextSky) on a worker thread, so the frame that
    // sets it does not wait for it, and large pictures at the size they come to rest at while they are
    // first drawn at a size step (PictureCache::setRasteriseAhead): for the window, where the level's
    // start window is shown meanwhile.
    void setPrepareNextSky(bool on) {
        prepareNextSky_ = on;
        pictures_->setRasteriseAhead(on);
    }
    // Whether the still layer's pixels are kept between frames where they can be (on by default; off:
    // the field is drawn whole every frame, as a reference for the kept one).
    void setKeepStillLayer(bool on) {
        keepStillLayer_ = on;
        stillLayerValid_ = false;
    }
    // Whether flat shapes (path ribbons, panels, plain quads, translucent rectangles) are filled, and pictures
    // (airplanes, smoke, the canvas's images and texts) blended, straight into the software renderer's surface where
    // that draws exactly what SDL would (on by default; off: every shape goes through SDL_RenderGeometry and every
    // picture through SDL_RenderCopyF or SDL_RenderCopyExF, as a reference for the direct drawing).
    void setFillShapesDirectly(bool on) { fillShapesDirectly_ = on; }
    // Whether the last render() drew (and so wants presenting).
    [[nodiscard]] bool drewLastFrame() const { return drewLastFrame_; }
    // The parts of the output that the last render() may have changed, where the still layer's kept
    // pixels tell (on the offscreen surface, and in a window drawn in software): rectangles in output
    // pixels, empty when nothing changed. None when all of it may have (the layer drawn anew, bars
    // cleared, a drawing whose reach is not known).
    [[nodiscard]] std::optional<std::vector<SDL_Rect>> changedRects() const;
    // Shows the frame last drawn in the window: where it is drawn in software, only what changedRects()
    // names is sent to the display; otherwise SDL_RenderPresent.
    void present();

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
    SdlRenderer(PixelBuffer pixels, SurfacePtr surface, RendererPtr owned, engine::Resources& resources);

    struct Projected {
        SDL_FPoint center;
        SDL_FPoint halfRight;  // SDL pixels, y down
        SDL_FPoint halfUp;
        bool visible = false;
    };

    // One thing of the field, in draw order.
    struct FieldItem {
        enum class Kind { Picture, Path, Explosion, Halo };
        int order;
        Kind kind;
        WorldPicture picture;
        const engine::PathLine* path = nullptr;
        const engine::ParticleEffect* explosion = nullptr;
    };
    // A picture of the field as it is to be drawn.
    struct PlacedPicture {
        Projected quad;
        CachedTexture texture;
        SDL_Color color{};
    };
    // The sky as it is to be drawn: its picture, or a plain colour where it has none.
    struct PlacedSky {
        CachedTexture texture;
        engine::Color base;
    };

    // The field: the sky, then the pictures, paths, halos and explosions in their draw order. What lies
    // under everything that moves (the sky, the ground and the scenery: pictures below the paths that
    // are not airplanes) is the still layer, kept once drawn and copied back for as long as it would look
    // the same: its pixels where the renderer draws into a surface (offscreen, or a window in software),
    // a target texture in a window drawn on the GPU.
    void drawField(engine::Engine& engine);
    void collectField(engine::Engine& engine);
    [[nodiscard]] bool isStill(const FieldItem& item) const;
    [[nodiscard]] PlacedSky placeSky(engine::Engine& engine);
    [[nodiscard]] PlacedPicture placePicture(const FieldItem& item, float throb);
    void drawSky(const PlacedSky& sky);
    void drawStillLayer(engine::Engine& engine, std::size_t count);
    // The surface the still layer's pixels can be kept on: the offscreen one, or the window's while it is
    // drawn in software, one to one and on screen; nullptr otherwise.
    [[nodiscard]] SDL_Surface* stillSurface() const;
    // The game area on that surface; none when there is no such surface or the area is not one of whole
    // pixels inside it.
    [[nodiscard]] std::optional<SDL_Rect> stillArea() const;
    // Keeps the area's pixels (`keep`) or puts the kept ones back; false when they cannot be kept.
    bool copyStillLayer(const SDL_Rect& area, bool keep);
    // Into the still layer's texture; false when this renderer cannot.
    bool drawStillLayerIntoTexture(const PlacedSky& sky);
    void copyStillTexture();
    void drawFieldItem(const FieldItem& item, engine::Vec3 camRight, float throb);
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
    // SDL's drawing calls, noting in damage_ what each may cover. Copies of a picture whose pixels are at
    // hand (`pixels`) are blended straight into the software renderer's surface where that draws exactly
    // what SDL would.
    void copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, const SDL_Surface* pixels = nullptr);
    bool copyDirectly(SDL_Texture* texture, const SDL_Surface& pixels, const SDL_Rect* src, const SDL_FRect& dst);
    // Turned copies of a picture whose pixels are at hand (`pixels`) are blended straight into the software
    // renderer's surface where that draws exactly what SDL would.
    void copyTurned(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst, double angle,
                    const SDL_FPoint* centre, SDL_RendererFlip flip, const SDL_Surface* pixels = nullptr);
    bool copyTurnedDirectly(SDL_Texture* texture, const SDL_Surface& pixels, const SDL_FRect& dst, double angle,
                            const SDL_FPoint* centre, SDL_RendererFlip flip);
    void fillRectF(const SDL_FRect& r);
    bool fillRectDirectly(const SDL_FRect& r);
    void geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices, int indexCount);
    void damageVertices(const SDL_Vertex* vertices, int count);
    // Untextured triangles, as SDL_RenderGeometry(renderer, nullptr, ...) draws them with the present draw
    // blend mode; on the software renderer they are filled straight into its surface where they can be.
    void fillTriangles(const SDL_Vertex* vertices, int count, const int* indices, int indexCount);
    // The surface the software renderer draws into now, when flat shapes can be filled into it directly.
    [[nodiscard]] SDL_Surface* directTarget() const;
    // Runs draw(viewport) straight on `target` (the directTarget()), what is queued landed first and the
    // surface locked where it must be; false where it cannot be locked or draw() leaves it to SDL.
    template <class Draw>
    bool drawOnTarget(SDL_Surface* target, Draw&& draw) {
        SDL_RenderFlush(renderer_);
        SDL_Rect viewport{};
        SDL_RenderGetViewport(renderer_, &viewport);
        const bool lock = SDL_MUSTLOCK(target);
        if (lock && SDL_LockSurface(target) != 0) return false;
        const bool drawn = draw(static_cast<const SDL_Rect&>(viewport));
        if (lock) SDL_UnlockSurface(target);
        return drawn;
    }
    void drawRadial(SDL_Texture* texture, const engine::UiBox& box, float fill, const SDL_Color& color);
    void drawQuad(const CachedTexture& texture, const Projected& q, const SDL_Color& color);
    [[nodiscard]] Projected project(const engine::Vec3& center, const engine::Vec3& halfRight,
                                    const engine::Vec3& halfUp) const;
    [[nodiscard]] SDL_FPoint toSdl(engine::Vec2 p) const { return {p.x, height_ - p.y}; }
    [[nodiscard]] SDL_FRect toSdl(const engine::UiBox& b) const {
        return {b.min.x, height_ - b.max.y, b.width(), b.height()};
    }
    [[nodiscard]] engine::Vec3 worldToSdl(const engine::Vec3& world) const;

    // The offscreen surface's pixels, which outlive the surface made over them.
    PixelBuffer surfacePixels_;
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
    bool prepareNextSky_ = false;
    bool software_ = false;
    bool fillShapesDirectly_ = true;
    bool keepStillLayer_ = true;
    // The field of this frame, and the still layer's pictures placed.
    std::vector<FieldItem> items_;
    std::vector<CollisionWarning::Plane> planes_;
    std::vector<std::size_t> planeItems_;
    std::vector<PlacedPicture> still_;
    // The still layer's kept pixels, the signature of what they show, and the last frame's signature (the
    // layer is kept once it is seen twice running).
    PixelBuffer stillPixels_;
    // What was drawn over the offscreen still layer since it was last whole on the surface, and where.
    DamageGrid damage_;
    SDL_Rect damagedArea_{0, 0, 0, 0};
    TexturePtr stillTexture_;
    int stillTextureW_ = 0;
    int stillTextureH_ = 0;
    bool stillTextureFailed_ = false;
    SDL_BlendMode stillBlend_ = SDL_BLENDMODE_BLEND;
    SDL_Color stillColor_{0, 0, 0, 255};
    bool stillLayerValid_ = false;
    // The surface whose pixels the valid layer was kept from; nullptr: it is kept in stillTexture_.
    SDL_Surface* keptOn_ = nullptr;
    std::uint64_t stillLayerSignature_ = 0;
    // What this frame changed on the output, in the damage grid's tiles of the still area at changedArea_
    // (what was put back there and what was drawn since); not known: all of it.
    DamageGrid changed_;
    SDL_Rect changedArea_{0, 0, 0, 0};
    bool presentFailed_ = false;
    // Where the triangles filled next may leave one-coloured pixels undrawn (see TriangleFill::setHole):
    // the inside of an opaque panel, while its shadow is drawn.
    std::optional<SDL_Rect> hole_;
    std::uint64_t lastStillSignature_ = 0;
};

// Renders the engine's present frame offscreen at width x height and writes it as a PNG (for the
// simulator's screenshots). The engine's screen size is set to width x height for the draw and put back
// after, so the canvas lays out for the picture's size. False (logged) on failure.
bool renderToPng(engine::Engine& engine, const std::filesystem::path& file, int width, int height);

}  // namespace frontend
