#pragma once
// Draws the engine's frame on the page's 2D canvas: the sky, the field through the main camera (pictures,
// path ribbons, explosions, the collision warning's halos), the canvas' UI on top (pictures tinted by
// their colour, fills cut straight or swept round, framed panels, turned pictures and texts) and last the
// overlay the page sets (the advertisements), from the same draw lists the desktop renderer takes.
// Pictures are the art's SVG files drawn by the browser itself (read from the packed resources once,
// then cached by the page), each drawn once at the size it is shown into a canvas the page keeps; texts
// are the canvas' own.
//
// What lies under everything that moves (the sky, the ground and the scenery: pictures below the paths
// that are not airplanes) is the still layer: once it is seen twice running it is kept in a canvas of its
// own, and while it stays the same each frame puts it back only in the tiles the last frame drew over
// (every draw after the layer notes what it covers), instead of drawing the whole field again. When the
// camera moves the whole field (the screen shaking), the kept sky and the kept field pictures are put
// back with the field moved, to the nearest pixel of the canvas.
//
// Coordinates: the engine's screen pixels (origin bottom left, y up) fill the game area; the page's
// script letterboxes that area and scales it by the device pixel ratio (see page/index.html).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "frontend/CollisionWarning.h"
#include "frontend/DamageGrid.h"
#include "frontend/WorldPictures.h"

namespace engine {
class Engine;
class ParticleEffect;
class PathLine;
class Resources;
struct UiDrawItem;
}  // namespace engine

namespace web {

class CanvasRenderer : public engine::Renderer {
public:
    // How far (game-area pixels) the field's kept layer reaches past the page on each side, so the
    // field can move that far (the screen shaking) and be put back from it.
    static constexpr float kStillMargin = 24.0f;
    // A picture under the paths that changed in this many frames is drawn with what moves.
    static constexpr int kRestlessFrames = 60;

    explicit CanvasRenderer(engine::Resources& resources);
    void render(engine::Engine& engine) override;
    // How long the last render() took, in milliseconds (the page's clock).
    [[nodiscard]] double lastRenderMilliseconds() const { return lastRender_; }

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
    // A picture's file in the packed resources ("" when there is none) and the number the page knows it
    // by (0 for none).
    struct PictureFile {
        std::string path;
        int id = 0;
    };
    enum class Kind { Picture, Path, Explosion, Halo };
    // One thing of the field, in its draw order.
    struct Item {
        int order;
        Kind kind;
        frontend::WorldPicture picture;
        const engine::PathLine* path = nullptr;
        const engine::ParticleEffect* explosion = nullptr;
    };
    // A picture of the field placed on the page: its box (x, y, w, h) turned by `angle` about (px, py).
    struct PlacedPicture {
        bool visible = false;
        float x = 0, y = 0, w = 0, h = 0, angle = 0, px = 0, py = 0;
        bool mirrored = false;
        const PictureFile* file = nullptr;
        engine::Color color;
    };

    // What the still layer shows: the page's size, the sky and the still pictures, placed from where the
    // world's origin stands on the page.
    struct LayerLook {
        float width = 0, height = 0;
        engine::Color base;
        const PictureFile* sky = nullptr;
        std::vector<PlacedPicture> pictures;
    };
    // The same to the eye: alike files, colours and turns, places within a 32nd of a pixel.
    [[nodiscard]] static bool alike(const PlacedPicture& a, const PlacedPicture& b);
    [[nodiscard]] static bool alike(const LayerLook& a, const LayerLook& b);

    void collectWorld(engine::Engine& engine);
    [[nodiscard]] static bool isStill(const Item& item);
    [[nodiscard]] PlacedPicture place(const frontend::WorldPicture& picture);
    void drawPlaced(const PlacedPicture& picture);
    // The sky and the still ones among the first `count` items: put back from the kept layer where the
    // last frame drew over it, or drawn (into the kept layer once it is seen twice running). Returns how
    // many items it drew; the rest are drawn with what moves.
    std::size_t drawStillLayer(engine::Engine& engine, std::size_t count);
    // The field's items from `from` on.
    void drawWorld(engine::Engine& engine, std::size_t from);
    void drawUiItem(const engine::UiDrawItem& item);
    // A plain image with a frame (UiImage::cornerRadius, borderWidth, shadowSize): shadow, border, fill;
    // turned by `angle` (radians, clockwise on the page) about (px, py).
    void drawFramedPanel(const engine::UiDrawItem& item, const engine::Color& fill, float angle, float px, float py);
    // Notes the box (x, y, w, h) turned by `angle` about (px, py) as drawn over.
    void markTurned(float x, float y, float w, float h, float angle, float px, float py);
    // The file a picture path names in the packed resources, looked up (and numbered for the page) once.
    const PictureFile& pictureFile(std::string_view path);
    [[nodiscard]] engine::Vec3 toPage(const engine::Vec3& world) const;

    engine::Resources& resources_;
    std::unordered_map<std::string, PictureFile> files_;
    int lastFileId_ = 0;
    frontend::CollisionWarning warning_;
    Overlay overlay_;
    engine::Mat4 viewProjection_{};
    float width_ = 0.0f;
    float height_ = 0.0f;
    // This frame's field, and the airplanes among it (for the collision warning).
    std::vector<Item> items_;
    std::vector<frontend::CollisionWarning::Plane> planes_;
    std::vector<std::size_t> planeItems_;
    std::vector<PlacedPicture> still_;
    // Per picture under the paths: what it looked like last frame, and how many frames it is to stay out
    // of the still layer since it last changed.
    std::vector<PlacedPicture> lastPictures_;
    std::vector<int> restless_;
    // What this frame and the last one drew over the still layer on the page's canvas.
    frontend::DamageGrid damage_;
    frontend::DamageGrid drawnOver_;
    // Whether the kept layer is whole, what it shows, and what the last frame's still layer showed.
    bool stillValid_ = false;
    LayerLook keptLook_;
    LayerLook lastLook_;
    LayerLook look_;
    // Where the world's origin stood on the page when the kept layer was drawn; whether this frame put
    // the field's layer back moved from there.
    engine::Vec3 stillOrigin_{};
    // Where it stood in the last frame; how many frames the layer was not made for a picture about to join.
    engine::Vec3 lastOrigin_{};
    int waited_ = 0;
    bool moved_ = false;
    double lastRender_ = 0.0;
    // Scratch for the page's calls.
    std::vector<float> rects_;
    std::vector<float> xy_;
    std::vector<float> rgba_;
    std::vector<unsigned> indices_;
};

}  // namespace web
