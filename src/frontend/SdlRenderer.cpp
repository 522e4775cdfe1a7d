/*
 * Draws a frame of the engine through an SDL_Renderer: first the field, then the canvas items,
 * then an optional overlay. The field is gathered into a list sorted by order, and its leading run
 * of unmoving pictures, together with the sky, forms a still layer whose pixels are kept and
 * copied back while its signature stays the same. Copies and fills note the area they cover in
 * damage_, so a later frame puts back just those parts and present() can update a window in
 * pieces. On a software renderer, shapes and copies go to this program's own routines where these
 * can stand in for SDL's, and fall back to SDL otherwise. Geometry is in pixels of the game area,
 * and render() has to set the size and the viewport before anything is drawn.
 */
#include "frontend/SdlRenderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PathLine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiEventSystem.h"
#include "frontend/HashFold.h"
#include "frontend/HexColor.h"
#include "frontend/PixelBlend.h"
#include "frontend/RectFill.h"
#include "frontend/ScaledCopy.h"
#include "frontend/TriangleFill.h"
#include "frontend/TurnedCopy.h"

namespace frontend {

using engine::Color;
using engine::UiBox;
using engine::Vec2;
using engine::Vec3;

namespace {

// Base colour of the sky when it names no colour of its own, unless the sky is empty and a main
// camera supplies its background.
constexpr Color kDefaultGround{0.36f, 0.58f, 0.32f, 1.0f};
constexpr Color kHaloColor{1.0f, 0.16f, 0.12f, 1.0f};
constexpr float kHaloScale = 1.7f;     // of the airplane's picture
constexpr float kPressedShade = 0.8f;  // a held button darkens, on top of the game's own press tween
// The count is the same for any sweep, so a quarter turn is cut into steps of about 1.4 degrees
// and a full one into steps of about 5.6.
constexpr int kRadialSegments = 64;
// An offscreen surface wider or taller than this keeps SDL's own pixel memory (its pitch stays inside an int).
constexpr int kLargestOffscreen = 16384;
// A framed panel's shadow: how dark it is under the panel, and how much of its reach lies below the
// panel rather than around it.
constexpr float kShadowAlpha = 0.45f;
// With a reach of 20 pixels the drop is 9 and the spread 11: the shadow then ends 2 pixels above
// the panel's top edge and 20 below its bottom edge.
constexpr float kShadowDrop = 0.45f;
constexpr float kEdgeFeather = 1.0f;  // pixels over which a panel's outer edge fades out (no jagged corners)

// Clamped before scaling, so a colour above 1 stays at 255 instead of wrapping round in the byte.
// Halves round up: 0.5 becomes 127.5 and then 128.
Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
SDL_Color sdlColor(const Color& c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// The tint stays on the texture until it is set again, and cached textures are drawn more than
// once, so a drawing that skipped this would take on the colour of the one before it.
void modulate(SDL_Texture* t, const SDL_Color& c) {
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
}

float length(SDL_FPoint p) {
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// A picture drawn at the size it was rasterised is put on whole pixels, so the copy is one to one rather
// than a resampling by a fraction of a pixel.
SDL_FRect snapped(SDL_FRect dst, int srcW, int srcH) {
    // Both sides must be less than a pixel off. A 64 by 32 picture meant for 64.6 by 32.2 is drawn
    // at 64 by 32 on a rounded corner, while one meant for 66 by 32 keeps its rectangle and is
    // resampled.
    if (std::abs(dst.w - static_cast<float>(srcW)) < 1.0f && std::abs(dst.h - static_cast<float>(srcH)) < 1.0f)
        return {std::round(dst.x), std::round(dst.y), static_cast<float>(srcW), static_cast<float>(srcH)};
    return dst;
}

// Takes the cosine and sine ready made, so a caller with many points works them out once. With y
// growing downwards a positive angle turns clockwise on screen: at 90 degrees a point to the right
// of the pivot lands below it.
SDL_FPoint turnedAbout(SDL_FPoint p, SDL_FPoint pivot, float cs, float sn) {
    const float dx = p.x - pivot.x, dy = p.y - pivot.y;
    return {pivot.x + dx * cs - dy * sn, pivot.y + dx * sn + dy * cs};
}

// The outline of `r` (SDL pixels) with corners rounded by `radius`, clockwise on screen from the top of
// the top-right corner, `perCorner` + 1 points a corner whatever the radius (so outlines of one panel
// pair up point by point), turned by `degrees` about `pivot`.
std::vector<SDL_FPoint> roundedOutline(const SDL_FRect& r, float radius, int perCorner, float degrees,
                                       SDL_FPoint pivot) {
    // A radius past half the shorter side would make neighbouring arcs overlap; a 100 by 40 panel
    // gets 20 at most.
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    // The order has to match the angles below: corner 0 sweeps from up to right, corner 1 from
    // right to down, and so on round, which is what makes the points one unbroken outline.
    const SDL_FPoint centres[4] = {{r.x + r.w - radius, r.y + radius},
                                   {r.x + r.w - radius, r.y + r.h - radius},
                                   {r.x + radius, r.y + r.h - radius},
                                   {r.x + radius, r.y + radius}};
    const float cs = std::cos(degrees * engine::kDeg2Rad), sn = std::sin(degrees * engine::kDeg2Rad);
    std::vector<SDL_FPoint> out;
    out.reserve(4 * (static_cast<std::size_t>(perCorner) + 1));
    // With a radius of 0 the points of a corner coincide but are still put out, so the count
    // depends on perCorner alone: 4 gives 20 points. fillBand draws nothing for outlines of
    // unequal length.
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= perCorner; ++i) {
            // y grows downwards, so angles from -90 degrees (up) run clockwise on screen.
            const float a =
                (-90.0f + 90.0f * (static_cast<float>(corner) + static_cast<float>(i) / perCorner)) * engine::kDeg2Rad;
            const SDL_FPoint p{centres[corner].x + radius * std::cos(a), centres[corner].y + radius * std::sin(a)};
            out.push_back(turnedAbout(p, pivot, cs, sn));
        }
    }
    return out;
}

// A negative `by` shrinks the rectangle towards its middle, as the face inside a border needs;
// `down` shifts it without changing its size.
SDL_FRect grown(const SDL_FRect& r, float by, float down = 0.0f) {
    return {r.x - by, r.y - by + down, r.w + 2 * by, r.h + 2 * by};
}

// Lets drawStillLayer fold screen points and colours into one running value next to plain numbers.
class Fold : public HashFold {
public:
    void point(SDL_FPoint p) {
        number(p.x);
        number(p.y);
    }
    // SDL_Color is four single bytes without padding, so hashing its memory takes in nothing
    // undefined.
    void color(SDL_Color c) { bytes(&c, sizeof c); }
};

// Asked once, on construction. A null renderer or a failed query counts as not software, which
// keeps the drawing on SDL's own routines.
bool isSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Exact comparison is enough here, since corners shared by two triangles are usually the same
// vertex or made from the same numbers.
bool samePosition(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y;
}

// Whether two triangles may make one rectangle on the axes in one colour, which SDL's software renderer
// fills as a rectangle rather than as two triangles (it pairs each triangle with the one before).
bool mayBeRectangle(const SDL_Vertex* vertices, const int* first, const int* second) {
    // A yes that proves wrong costs only speed, as the pair is then drawn by SDL; a wrong no would
    // have the pair filled as two triangles where SDL fills a rectangle. The corners (0,0),
    // (10,0), (10,5), (0,5) with indices 0 1 2 and 0 2 3 give two x values, two y values and two
    // shared corners, hence yes.
    const SDL_Vertex& v0 = vertices[first[0]];
    // The values met on one axis; a third one means no rectangle.
    struct Axis {
        // The second value is a filler until count reaches 2, so it must not be compared before
        // then.
        float values[2];
        int count = 1;
        // Answers whether the value fits and also remembers it, so the order of calls decides
        // which two values are kept.
        bool takes(float p) {
            if (p == values[0] || (count == 2 && p == values[1])) return true;
            if (count == 2) return false;
            values[count++] = p;
            return true;
        }
    };
    // Both axes start from the first vertex, so that vertex passes its own test in the loop.
    Axis xs{{v0.position.x, 0}}, ys{{v0.position.y, 0}};
    for (const int* triangle : {first, second})
        for (int k = 0; k < 3; ++k) {
            const SDL_Vertex& v = vertices[triangle[k]];
            // Colours are compared first: a pair that fades from one colour to another can never
            // be such a rectangle, whatever its shape.
            if (std::memcmp(&v.color, &v0.color, sizeof v.color) != 0 || !xs.takes(v.position.x) ||
                !ys.takes(v.position.y))
                return false;
        }
    // Counts matching pairs of corners. The two halves of a rectangle share its diagonal, which
    // makes 2; two triangles that merely sit on the same two x and y values may share fewer.
    int shared = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (samePosition(vertices[first[a]], vertices[second[b]])) ++shared;
    return shared >= 2;
}

// Walks active objects depth first, in scene order.
template <class F>
void forEachActive(const engine::GameObject& object, F&& f) {
    // Returning before the children are reached means an inactive object, or one about to be
    // destroyed, takes its whole subtree out of the picture.
    if (!object.activeSelf() || object.isDestroyRequested()) return;
    f(object);
    for (const auto& child : object.children()) forEachActive(*child, f);
}

}  // namespace

// The renderer is borrowed here: owned_ and surface_ stay empty, so the destructor leaves it
// alone, and the empty surface_ is what marks drawing into a window elsewhere in this class.
SdlRenderer::SdlRenderer(SDL_Renderer* target, engine::Resources& resources)
    : renderer_(target), pictures_(std::make_unique<PictureCache>(target, resources)), software_(isSoftware(target)) {}

// Takes over the pixels, the surface and the renderer. renderer_ is read from owned_ because the
// parameter is empty after the move, which needs owned_ to be declared before it in the class.
SdlRenderer::SdlRenderer(PixelBuffer pixels, SurfacePtr surface, RendererPtr owned, engine::Resources& resources)
    : surfacePixels_(std::move(pixels)),
      surface_(std::move(surface)),
      owned_(std::move(owned)),
      renderer_(owned_.get()),
      pictures_(std::make_unique<PictureCache>(renderer_, resources)),
      software_(isSoftware(renderer_)) {}

// The surface and its pixel memory are members still alive while this body runs, so the owned
// renderer goes before the memory it draws into.
SdlRenderer::~SdlRenderer() {
    stillTexture_.reset();
    pictures_.reset();  // textures go before the renderer that made them
    owned_.reset();
}

// Makes a software renderer over a surface in memory. Returns null, with the reason logged, if SDL
// refuses either of them.
std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(int width, int height, engine::Resources& resources) {
    // Rows packed as SDL packs them (four bytes a pixel), in memory of the renderer's own.
    PixelBuffer pixels(width > 0 && height > 0 && width <= kLargestOffscreen && height <= kLargestOffscreen
                           ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4
                           : 0);
    // A surface made from given memory neither copies nor frees it, so the buffer has to live as
    // long as the surface and keep its address when both are moved into the new object. The row
    // length is width * 4: 7680 bytes for 1920 pixels.
    SurfacePtr surface(pixels.empty() ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
                                      : SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                                           SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        engine::log::error(std::string("offscreen surface not made: ") + SDL_GetError());
        return nullptr;
    }
    RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        engine::log::error(std::string("software renderer not made: ") + SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(
        new SdlRenderer(std::move(pixels), std::move(surface), std::move(renderer), resources));
}

// Either draws the whole frame or, when skipping is on and nothing has changed, returns early with
// drewLastFrame_ false and the previous picture left standing.
void SdlRenderer::render(engine::Engine& engine) {
    // Comes before the test for skipping, so the coming sky is also prepared during frames that
    // are not drawn. A name starting with '#' is a colour and needs no picture.
    if (prepareNextSky_) {
        const std::string& next = engine.nextSky();
        if (!next.empty() && next != engine.sky() && next[0] != '#')
            pictures_->prepare(next, engine.screenWidth(), engine.screenHeight());
    }
    if (skipUnchanged_) {
        // Even an unchanged picture is drawn again once this much time has passed since the last
        // drawing ended.
        constexpr std::uint64_t kLongestUndrawnMs = 500;
        FrameSignature now = frameSignature(engine);
        // The multiplier is odd, so different overlay hashes stay different after the
        // multiplication; an overlay hash of 0 leaves the frame's own hash as it is.
        now.hash ^= overlayHash_ * 0x9E3779B97F4A7C15ull;
        now.moving = now.moving || overlayMoving_;
        const std::uint64_t ticks = SDL_GetTicks64();
        // A forced redraw, movement, a new signature or the time limit is each enough to go on and
        // draw.
        if (!redraw_ && !now.moving && now == lastDrawn_ && ticks - lastDrawnTicks_ < kLongestUndrawnMs) {
            drewLastFrame_ = false;
            return;
        }
        lastDrawn_ = now;
        redraw_ = false;
    }
    drewLastFrame_ = true;
    // The whole output counts as changed until copyStillLayer finds that it can put back just the
    // damaged parts and narrows this.
    changed_.everything();
    pictures_->beginFrame();
    width_ = engine.screenWidth();
    height_ = engine.screenHeight();
    // Undoes the viewport of an earlier frame; without viewport_ the whole output is the game
    // area.
    SDL_RenderSetViewport(renderer_, nullptr);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    // A 960 by 720 game area at x 160 in a 1280 by 720 output leaves bars at both sides, found by
    // x > 0. A game area covering the output leaves none, and the clear is skipped.
    bool bars = viewport_ && (viewport_->x > 0 || viewport_->y > 0 || viewport_->w < outW || viewport_->h < outH);
    if (bars || width_ < static_cast<float>(outW) || height_ < static_cast<float>(outH)) {
        // Only where the game area leaves bars: the sky covers the rest, and a full-screen clear costs as
        // much as a picture on the software renderer.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        // The clear also wiped the still layer from the game area, so none of it may be taken as
        // still standing there.
        damage_.everything();
    }
    if (viewport_) SDL_RenderSetViewport(renderer_, &*viewport_);

    // The field has to come first: putting back the still layer empties damage_, and what the rest
    // of the field, the canvas and the overlay cover is then noted for the next frame.
    drawField(engine);
    drawCanvas(engine);
    if (overlay_) overlay_(*this, engine);
    // SDL queues its drawing; flushing brings the pixels into the surface, where savePng reads
    // them.
    if (surface_) SDL_RenderFlush(renderer_);
    // What was drawn over the still layer this frame changed too, besides what was put back.
    changed_.merge(damage_);
    // The longest wait for the next drawing counts from the end of this one: a slow first frame (pictures
    // rasterised, the drawing paths checked against SDL) is no reason to draw the next one again.
    if (skipUnchanged_) lastDrawnTicks_ = SDL_GetTicks64();
}

std::optional<std::vector<SDL_Rect>> SdlRenderer::changedRects() const {
    // No value means that everything may have changed, while an empty list means that nothing did;
    // present() treats the two differently.
    if (!changed_.known()) return std::nullopt;
    std::vector<SDL_Rect> rects;
    // The damage is counted from the game area's corner and the window from its own: a piece at
    // (10, 20) in an area placed at (160, 0) is reported at (170, 20).
    changed_.forEachRect([&](int x, int y, int w, int h) {
        rects.push_back({changedArea_.x + x, changedArea_.y + y, w, h});
    });
    return rects;
}

void SdlRenderer::present() {
    // With an offscreen surface there is no window to update, and the call goes straight to
    // SDL_RenderPresent.
    SDL_Window* window = surface_ ? nullptr : SDL_RenderGetWindow(renderer_);
    if (window && software_ && !presentFailed_) {
        if (const auto rects = changedRects()) {
            // The update below shows what already lies in the window surface, so queued drawing
            // has to reach it first.
            SDL_RenderFlush(renderer_);
            if (rects->empty() ||
                SDL_UpdateWindowSurfaceRects(window, rects->data(), static_cast<int>(rects->size())) == 0)
                return;
            engine::log::warning(std::string("the window cannot be updated in parts; presented whole from now: ") +
                                 SDL_GetError());
            // Stays set, so the warning is logged once; this frame and the later ones are
            // presented whole.
            presentFailed_ = true;
        }
    }
    SDL_RenderPresent(renderer_);
}

// ---- helpers ----

void SdlRenderer::fillRect(const UiBox& box, const Color& color) {
    SDL_Color c = sdlColor(color);
    // Tested after rounding to a byte, so an alpha under about 0.002 already counts as nothing to
    // draw.
    if (c.a == 0) return;
    // An opaque fill needs no reading of the pixels below. The mode set here also decides the
    // route, as fillRectDirectly takes blended fills alone.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_FRect r = toSdl(box);
    fillRectF(r);
}

void SdlRenderer::drawPicture(std::string_view path, const UiBox& box, const Color& color) {
    CachedTexture t = pictures_->picture(path, box.width(), box.height());
    // A picture that yields no texture is replaced by a plain rectangle in its tint, so the place
    // it takes up stays visible.
    if (!t.texture) {
        fillRect(box, color);
        return;
    }
    modulate(t.texture, sdlColor(color));
    SDL_FRect dst = snapped(toSdl(box), t.width, t.height);
    copy(t.texture, nullptr, dst, t.pixels);
}

void SdlRenderer::drawPictureRadial(std::string_view path, const UiBox& box, float fill, const Color& color) {
    SDL_Color c = sdlColor(color);
    if (c.a == 0) return;
    // A missing texture is passed on as null, and drawRadial then fills the same sweep in the
    // plain colour.
    drawRadial(pictures_->picture(path, box.width(), box.height()).texture, box, fill, c);
}

void SdlRenderer::drawText(std::string_view utf8, const UiBox& box, float pixelSize, const Color& color,
                           engine::UiText::Alignment alignment, std::string_view font) {
    PictureCache::Text text = pictures_->text(utf8, font, pixelSize, box.width(), alignment);
    if (!text.texture.texture) return;
    // The texture may have been made at another size than the one asked for; scale brings it to
    // the size on screen, which the alignment below has to use.
    float w = text.texture.width * text.scale;
    float h = text.texture.height * text.scale;
    using A = engine::UiText::Alignment;
    int column = 1, row = 1;  // 0 left/top, 1 centre, 2 right/bottom
    switch (alignment) {
        case A::TopLeft:
            column = 0, row = 0;
            break;
        case A::Top:
            row = 0;
            break;
        case A::TopRight:
            column = 2, row = 0;
            break;
        case A::Left:
            column = 0;
            break;
        case A::Center:
            break;
        case A::Right:
            column = 2;
            break;
        case A::BottomLeft:
            column = 0, row = 2;
            break;
        case A::Bottom:
            row = 2;
            break;
        case A::BottomRight:
            column = 2, row = 2;
            break;
    }
    SDL_FRect r = toSdl(box);
    // The free space is multiplied by 0, a half or 1. A text 80 wide in a box 200 wide starts at
    // 0, 60 or 120 pixels. Text larger than its box gets negative free space and sticks out on the
    // side away from its alignment.
    SDL_FRect dst{r.x + (r.w - w) * 0.5f * column, r.y + (r.h - h) * 0.5f * row, w, h};
    modulate(text.texture.texture, sdlColor(color));
    copy(text.texture.texture, nullptr, dst, text.texture.pixels);
}

// Writes what the last render left in the surface. Returns false, with the reason logged, for a
// renderer that draws into a window or when the file cannot be written.
bool SdlRenderer::savePng(const std::filesystem::path& file) const {
    if (!surface_) {
        engine::log::error("savePng: this renderer draws into a window, not an offscreen surface");
        return false;
    }
    if (IMG_SavePNG(surface_.get(), file.string().c_str()) != 0) {
        engine::log::error("screenshot '" + file.string() + "' not written: " + IMG_GetError());
        return false;
    }
    return true;
}

// ---- drawing, with what it covers noted ----

void SdlRenderer::copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, const SDL_Surface* pixels) {
    // Noted ahead of both routes, so the next frame knows what lies over the still layer whichever
    // of them draws.
    damage_.add(dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
    if (pixels && copyDirectly(texture, *pixels, src, dst)) return;
    SDL_RenderCopyF(renderer_, texture, src, &dst);
}

bool SdlRenderer::copyDirectly(SDL_Texture* texture, const SDL_Surface& pixels, const SDL_Rect* src,
                               const SDL_FRect& dst) {
    // Only a blended copy picking the nearest pixel: SDL filters and blends in other ways through other
    // routines.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    SDL_Color mod{};
    // A query that fails counts as a mismatch. False leaves nothing drawn, and the caller goes on
    // to SDL.
    if (SDL_GetTextureBlendMode(texture, &mode) != 0 || mode != SDL_BLENDMODE_BLEND ||
        SDL_GetTextureScaleMode(texture, &scale) != 0 || scale != SDL_ScaleModeNearest ||
        SDL_GetTextureColorMod(texture, &mod.r, &mod.g, &mod.b) != 0 || SDL_GetTextureAlphaMod(texture, &mod.a) != 0)
        return false;
    SDL_Surface* target = directTarget();
    // directTarget checks the pixel format for triangles; the scaled copy has a test of its own,
    // so both must agree.
    if (!target || !ScaledCopy::drawsLikeSdl(target->format->format)) return false;
    return drawOnTarget(target, [&](const SDL_Rect& viewport) {
        ScaledCopy scaled(target, viewport);
        return scaled.copy(&pixels, src, dst, mod);
    });
}

void SdlRenderer::copyTurned(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst, double angle,
                             const SDL_FPoint* centre, SDL_RendererFlip flip, const SDL_Surface* pixels) {
    // As in SDL_RenderCopyExF, the centre is given from the corner of dst and null means the
    // middle. Unlike there, dst itself must not be null, as its corners are needed for the damage.
    const SDL_FPoint pivot = centre ? SDL_FPoint{dst->x + centre->x, dst->y + centre->y}
                                    : SDL_FPoint{dst->x + dst->w * 0.5f, dst->y + dst->h * 0.5f};
    const float rad = static_cast<float>(angle) * engine::kDeg2Rad;
    const float cs = std::cos(rad), sn = std::sin(rad);
    // The bounds start at the pivot, so they take it in even when it lies outside the picture.
    // Damage noted too large costs some extra copying; damage too small would leave remains of
    // this picture on screen.
    float x0 = pivot.x, y0 = pivot.y, x1 = pivot.x, y1 = pivot.y;
    for (const SDL_FPoint corner :
         {SDL_FPoint{dst->x, dst->y}, SDL_FPoint{dst->x + dst->w, dst->y}, SDL_FPoint{dst->x, dst->y + dst->h},
          SDL_FPoint{dst->x + dst->w, dst->y + dst->h}}) {
        const SDL_FPoint p = turnedAbout(corner, pivot, cs, sn);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    damage_.add(x0, y0, x1, y1);
    // The turning routine has no source rectangle, so a part of a picture goes to SDL.
    if (pixels && !src && copyTurnedDirectly(texture, *pixels, *dst, angle, centre, flip)) return;
    SDL_RenderCopyExF(renderer_, texture, src, dst, angle, centre, flip);
}

// Draws a whole picture turned, without SDL, and returns false with nothing drawn if the texture's
// state or the target does not suit.
bool SdlRenderer::copyTurnedDirectly(SDL_Texture* texture, const SDL_Surface& pixels, const SDL_FRect& dst,
                                     double angle, const SDL_FPoint* centre, SDL_RendererFlip flip) {
    // Only a plain blended copy: SDL modulates and blends in other ways through other routines.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint8 r = 0, g = 0, b = 0, a = 0;
    // The bitwise AND is 0xFF only if all four values are 255, meaning no tint and full alpha; a
    // single 254 makes it 254.
    if (SDL_GetTextureBlendMode(texture, &mode) != 0 || mode != SDL_BLENDMODE_BLEND ||
        SDL_GetTextureColorMod(texture, &r, &g, &b) != 0 || SDL_GetTextureAlphaMod(texture, &a) != 0 ||
        (r & g & b & a) != 0xFF)
        return false;
    SDL_Surface* target = directTarget();
    if (!target) return false;
    return drawOnTarget(target, [&](const SDL_Rect& viewport) {
        TurnedCopy turned(target, viewport);
        return turned.copy(&pixels, dst, angle, centre, flip);
    });
}

void SdlRenderer::fillRectF(const SDL_FRect& r) {
    // Colour and blending come from the renderer's draw state, so callers set both before they get
    // here.
    damage_.add(r.x, r.y, r.x + r.w, r.y + r.h);
    if (fillRectDirectly(r)) return;
    SDL_RenderFillRectF(renderer_, &r);
}

bool SdlRenderer::fillRectDirectly(const SDL_FRect& r) {
    // Only a blended fill: an opaque one SDL fills as fast as anything.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_Color color{};
    // Reads back the state the caller has just set, so the direct fill uses the same colour SDL
    // would.
    if (SDL_GetRenderDrawBlendMode(renderer_, &mode) != 0 || mode != SDL_BLENDMODE_BLEND ||
        SDL_GetRenderDrawColor(renderer_, &color.r, &color.g, &color.b, &color.a) != 0)
        return false;
    SDL_Surface* target = directTarget();
    if (!target || !RectFill::drawsLikeSdl(target->format->format)) return false;
    return drawOnTarget(target, [&](const SDL_Rect& viewport) {
        RectFill fill(target, viewport);
        return fill.fill(r, color);
    });
}

// Notes one box around the vertices, including any that no index uses. Good enough for compact
// shapes; fillTriangles notes its triangles singly.
void SdlRenderer::damageVertices(const SDL_Vertex* vertices, int count) {
    if (count <= 0) return;
    float x0 = vertices[0].position.x, y0 = vertices[0].position.y, x1 = x0, y1 = y0;
    for (int i = 1; i < count; ++i) {
        const SDL_FPoint p = vertices[i].position;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    damage_.add(x0, y0, x1, y1);
}

void SdlRenderer::geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int count, const int* indices,
                           int indexCount) {
    // Every vertex list handed to SDL in one piece comes through here, so the damage is noted
    // together with the call.
    damageVertices(vertices, count);
    SDL_RenderGeometry(renderer_, texture, vertices, count, indices, indexCount);
}

// ---- flat shapes ----

SDL_Surface* SdlRenderer::directTarget() const {
    // The direct routines place pixels by the viewport alone. A render target, a clip rectangle, a
    // scale or a logical size would make SDL draw elsewhere or less, so any of them gives null and
    // leaves the drawing to SDL.
    if (!fillShapesDirectly_ || !software_ || SDL_GetRenderTarget(renderer_) != nullptr ||
        SDL_RenderIsClipEnabled(renderer_))
        return nullptr;
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(renderer_, &logicalW, &logicalH);
    if (scaleX != 1.0f || scaleY != 1.0f || logicalW != 0 || logicalH != 0) return nullptr;
    SDL_Surface* target = surface_.get();
    if (!target) {
        // A window drawn in software: its surface, while the window is on screen (SDL draws nothing else).
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        if (!window || (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return nullptr;
        // Asked for at each use rather than kept, because SDL replaces a window's surface when the
        // window is resized.
        target = SDL_GetWindowSurface(window);
    }
    if (!target || target->format->BytesPerPixel != 4 || !TriangleFill::drawsLikeSdl(target->format->format))
        return nullptr;
    return target;
}

// Fills untextured triangles in the order given, mixing its own filling with SDL's where a
// triangle or a pair has to be left to SDL. The blend mode is the renderer's current draw mode,
// which callers choose beforehand.
void SdlRenderer::fillTriangles(const SDL_Vertex* vertices, int count, const int* indices, int indexCount) {
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer_, &mode);
    // Other blend modes, fewer than three vertices or an index count that is not a multiple of
    // three go to SDL in one piece.
    SDL_Surface* target =
        (mode == SDL_BLENDMODE_NONE || mode == SDL_BLENDMODE_BLEND) && count >= 3 && indexCount % 3 == 0
            ? directTarget()
            : nullptr;
    // One index out of range sends the whole list to SDL, so no triangle of it is drawn here
    // first.
    if (target)
        for (int i = 0; i < indexCount; ++i)
            if (indices[i] < 0 || indices[i] >= count) target = nullptr;  // SDL refuses the whole call
    if (!target) {
        geometry(nullptr, vertices, count, indices, indexCount);
        return;
    }
    // What is queued lands first; what this hands on to SDL lands before the next triangle filled here.
    SDL_RenderFlush(renderer_);
    // The vertices count from the viewport's corner and the surface from its own, so the filler
    // needs the viewport to place and cut them.
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer_, &viewport);
    const bool lock = SDL_MUSTLOCK(target);
    // Without the lock the pixels may not be touched, so a failure hands the whole list to SDL.
    if (lock && SDL_LockSurface(target) != 0) {
        geometry(nullptr, vertices, count, indices, indexCount);
        return;
    }
    // What each triangle covers is noted by itself: a ribbon's triangles lie along it, not over the box
    // around it.
    auto damageTriangle = [&](const int* t) {
        const SDL_FPoint a = vertices[t[0]].position, b = vertices[t[1]].position, c = vertices[t[2]].position;
        damage_.add(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                    std::max({a.y, b.y, c.y}));
    };
    TriangleFill fill(target, viewport);
    // Set by drawFramedPanel around its shadow. Triangles handed on to SDL ignore it, which
    // changes nothing visible as the panel's face covers that part.
    if (hole_) fill.setHole(*hole_);
    bool queued = false;
    // The surface is unlocked around SDL's call because SDL may draw into it at that moment, and
    // locked again for the triangles still to be filled here.
    auto handOn = [&](const int* triangles, int n) {
        if (lock) SDL_UnlockSurface(target);
        for (int i = 0; i < n; i += 3) damageTriangle(triangles + i);
        SDL_RenderGeometry(renderer_, nullptr, vertices, count, triangles, n);
        queued = true;
        if (lock) SDL_LockSurface(target);
    };
    // Anything still queued with SDL belongs under this triangle, so it is flushed first;
    // otherwise overlapping translucent triangles would blend in the wrong order.
    auto fillOne = [&](const int* t) {
        if (queued) {
            if (lock) SDL_UnlockSurface(target);
            SDL_RenderFlush(renderer_);
            if (lock) SDL_LockSurface(target);
            queued = false;
        }
        // A triangle the filler refuses goes to SDL by itself, and the rest of the list carries on
        // here.
        if (!fill.fill(vertices[t[0]], vertices[t[1]], vertices[t[2]], mode)) {
            handOn(t, 3);
            return;
        }
        damageTriangle(t);
    };
    // SDL pairs each triangle with the one before it to find rectangles; such a pair is left to it whole.
    const int* previous = nullptr;
    for (int i = 0; i < indexCount; i += 3) {
        const int* triangle = indices + i;
        if (previous && mayBeRectangle(vertices, previous, triangle)) {
            const int pair[6] = {previous[0], previous[1], previous[2], triangle[0], triangle[1], triangle[2]};
            handOn(pair, 6);
            // Both halves are used up, so the next triangle starts afresh: four triangles forming
            // two rectangles go on as two pairs, not as three overlapping ones.
            previous = nullptr;
            continue;
        }
        if (previous) fillOne(previous);
        previous = triangle;
    }
    // The last triangle has no successor to be paired with and is still waiting when the loop
    // ends.
    if (previous) fillOne(previous);
    if (lock) SDL_UnlockSurface(target);
}

// ---- sky ----

SdlRenderer::PlacedSky SdlRenderer::placeSky(engine::Engine& engine) {
    // Works out what the sky will look like without drawing it, so that drawStillLayer can put it
    // into the signature first.
    const std::string& sky = engine.sky();
    PlacedSky out;
    out.base = kDefaultGround;
    // The camera's background counts just for an empty sky; a sky that reads as a colour overrides
    // the base on the next line.
    if (auto* cam = engine::Camera::main(); cam && sky.empty()) out.base = cam->background;
    if (auto c = parseHexColor(sky)) out.base = *c;
    // The sky is the bottom of the frame, so a translucent one would let the previous frame show
    // through.
    out.base.a = 1.0f;
    if (!sky.empty() && sky[0] != '#') out.texture = pictures_->picture(sky, width_, height_, true);
    return out;
}

void SdlRenderer::drawSky(const PlacedSky& sky) {
    UiBox all{{0, 0}, {width_, height_}};
    SDL_Texture* t = sky.texture.texture;
    if (!t) {
        // The base colour is used only when there is no picture, which is also why the signature
        // folds either one or the other.
        fillRect(all, sky.base);
        return;
    }
    // Opaque and full-screen: skipping the blend halves its cost on the software renderer.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    modulate(t, {255, 255, 255, 255});
    SDL_FRect dst = toSdl(all);
    copy(t, nullptr, dst);
    // The texture belongs to the cache and may be drawn elsewhere, where blending is expected;
    // copyDirectly turns down a texture in any other mode.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
}

// ---- world ----

Vec3 SdlRenderer::worldToSdl(const Vec3& world) const {
    // The rows of viewProjection_ * (world, 1) that are read, summed in the same order (so to the same
    // floats), here where the compiler sees them: every vertex of every path goes through this.
    const engine::Mat4& m = viewProjection_;
    const float one = 1.0f;
    const float clipX = m.at(0, 0) * world.x + m.at(0, 1) * world.y + m.at(0, 2) * world.z + m.at(0, 3) * one;
    const float clipY = m.at(1, 0) * world.x + m.at(1, 1) * world.y + m.at(1, 2) * world.z + m.at(1, 3) * one;
    const float clipW = m.at(3, 0) * world.x + m.at(3, 1) * world.y + m.at(3, 2) * world.z + m.at(3, 3) * one;
    // Keeps a point in the camera's own plane from dividing by zero; it lands very far away
    // instead.
    float w = std::fabs(clipW) > 1e-12f ? clipW : 1e-12f;
    // Clip coordinates from -1 to 1 become pixels with y downwards: in an area of 800 by 600,
    // (0.5, 0.5) gives x 600 and y 150. The third value is the undivided w, and callers take 0 or
    // less as behind the camera.
    return {(clipX / w + 1.0f) * 0.5f * width_, height_ - (clipY / w + 1.0f) * 0.5f * height_, clipW};
}

// Finds the picture's half sides on screen by projecting the tips of its two half axes and
// subtracting the centre, so distance and turning are already in them.
SdlRenderer::Projected SdlRenderer::project(const Vec3& center, const Vec3& halfRight, const Vec3& halfUp) const {
    Projected q;
    Vec3 c = worldToSdl(center);
    if (c.z <= 0) return q;  // behind the camera
    Vec3 r = worldToSdl(center + halfRight);
    Vec3 u = worldToSdl(center + halfUp);
    q.center = {c.x, c.y};
    q.halfRight = {r.x - c.x, r.y - c.y};
    q.halfUp = {u.x - c.x, u.y - c.y};
    // Adding up all four parts gives more than the true half width or height, so a picture that
    // shows is not dropped. One centred at x -30 with half sides of 20 and 15 has a reach of 35
    // and still counts as visible, though it ends at -10.
    float reach = std::abs(q.halfRight.x) + std::abs(q.halfRight.y) + std::abs(q.halfUp.x) + std::abs(q.halfUp.y);
    q.visible = c.x + reach >= 0 && c.x - reach <= width_ && c.y + reach >= 0 && c.y - reach <= height_;
    return q;
}

// Chooses the cheapest way to draw the shape: a straight copy, a turned copy, a plain rectangle,
// or two triangles when neither fits.
void SdlRenderer::drawQuad(const CachedTexture& picture, const Projected& q, const SDL_Color& color) {
    SDL_Texture* texture = picture.texture;
    float hw = length(q.halfRight), hh = length(q.halfUp);
    // Drops shapes less than half a pixel across, which also keeps the division below away from
    // zero.
    if (hw < 0.25f || hh < 0.25f || color.a == 0) return;
    // This is the cosine of the angle between the half sides; the limit of 0.02 accepts about 1.1
    // degrees off a right angle.
    float orthogonality = (q.halfRight.x * q.halfUp.x + q.halfRight.y * q.halfUp.y) / (hw * hh);
    bool rectangle = std::abs(orthogonality) < 0.02f;
    if (rectangle && texture) {
        SDL_FRect dst{q.center.x - hw, q.center.y - hh, hw * 2, hh * 2};
        double angle = std::atan2(q.halfRight.y, q.halfRight.x) * engine::kRad2Deg;
        // The picture's top is the object's forward: its texture rows run against halfUp.
        float downX = -std::sin(static_cast<float>(angle) * engine::kDeg2Rad);
        float downY = std::cos(static_cast<float>(angle) * engine::kDeg2Rad);
        // Compares where the texture's rows run after turning with where the object's back lies.
        // With halfRight (10, 0) and halfUp (0, -10) the sum is positive and nothing is flipped;
        // with halfUp (0, 10) it is negative, and the picture has to be flipped as well as turned.
        bool mirrored = downX * -q.halfUp.x + downY * -q.halfUp.y < 0;
        modulate(texture, color);
        // Upright pictures may be moved onto whole pixels and copied one to one, which a turned
        // one cannot be.
        if (std::abs(angle) < 0.01 && !mirrored) {
            int tw = 0, th = 0;
            SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
            dst = snapped(dst, tw, th);
            copy(texture, nullptr, dst, picture.pixels);
        } else {
            copyTurned(texture, nullptr, &dst, angle, nullptr, mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE,
                       picture.pixels);
        }
        return;
    }
    // Without a texture a quarter turn or a small tilt matters, so both half sides must lie on
    // their axes to within a hundredth of a pixel.
    if (rectangle && std::abs(q.halfRight.y) < 0.01f && std::abs(q.halfUp.x) < 0.01f) {
        SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_FRect r{q.center.x - hw, q.center.y - hh, hw * 2, hh * 2};
        fillRectF(r);
        return;
    }
    // A trapezoid (perspective) or a turned plain rectangle.
    auto corner = [&](float sr, float su, float u, float v) {
        return SDL_Vertex{
            {q.center.x + q.halfRight.x * sr + q.halfUp.x * su, q.center.y + q.halfRight.y * sr + q.halfUp.y * su},
            color,
            {u, v}};
    };
    // Clockwise from the top left as the object sees it, with texture rows starting at its forward
    // side. Both triangles contain the diagonal from 0 to 2.
    SDL_Vertex v[4] = {corner(-1, 1, 0, 0), corner(1, 1, 1, 0), corner(1, -1, 1, 1), corner(-1, -1, 0, 1)};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    if (!texture) {
        fillTriangles(v, 4, idx, 6);
        return;
    }
    // The colour travels in the vertices here, so the texture's own tint is set to neutral.
    modulate(texture, {255, 255, 255, 255});
    geometry(texture, v, 4, idx, 6);
}

// Rebuilds the list of things to draw and sorts it. Without a main camera the list stays empty,
// and the field is the sky alone.
void SdlRenderer::collectField(engine::Engine& engine) {
    items_.clear();
    planes_.clear();
    planeItems_.clear();
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // Has to be set before anything is projected, since worldToSdl reads it.
    viewProjection_ = cam->viewProjection(width_, height_);

    using Kind = FieldItem::Kind;
    auto visit = [&](const engine::GameObject& object) {
        if (auto picture = pictureFor(object)) {
            if (picture->airplane) {
                planes_.push_back({object.objectId(), picture->center, touchRadius(object)});
                // The index is taken before the push below, so it is that of the item about to be
                // added; planeItems_ and planes_ stay in step entry by entry.
                planeItems_.push_back(items_.size());
            }
            int order = picture->order;
            items_.push_back({order, Kind::Picture, std::move(*picture)});
        }
        // An object can give a picture and also paths or effects; each becomes an item with its
        // own order. The items hold bare pointers to the components, so they must not be used once
        // the scene has changed.
        for (const auto& c : object.components()) {
            if (!c->isActiveAndEnabled() || c->isDestroyRequested()) continue;
            if (auto* line = dynamic_cast<const engine::PathLine*>(c.get()); line && !line->mesh().empty())
                items_.push_back({order::kPath, Kind::Path, {}, line});
            else if (auto* fx = dynamic_cast<const engine::ParticleEffect*>(c.get()); fx && fx->isPlaying())
                items_.push_back({order::kExplosion, Kind::Explosion, {}, nullptr, fx});
        }
    };
    // Objects of the persistent scene are gathered second, so among items of equal order they are
    // drawn on top.
    for (engine::Scene* scene : {engine.activeScene(), engine.persistentScene()})
        if (scene)
            for (const auto& root : scene->roots()) forEachActive(*root, visit);

    warning_.update(planes_, engine.time().deltaTime);
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        if (!warning_.isWarned(planes_[i].id)) continue;
        // Must run before the sort, while the stored indices still point at their airplanes. Halos
        // are appended at the end, which leaves those indices valid.
        FieldItem halo{order::kHalo, Kind::Halo, items_[planeItems_[i]].picture};
        // The ring is square around the longer side: a picture of 2 by 1.5 gets a halo of 3.4 by
        // 3.4.
        float side = std::max(halo.picture.size.x, halo.picture.size.y) * kHaloScale;
        halo.picture.size = {side, side};
        items_.push_back(std::move(halo));
    }
    // Stability keeps items of equal order in scene order from frame to frame; otherwise
    // overlapping ones could swap places.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const FieldItem& a, const FieldItem& b) { return a.order < b.order; });
}

bool SdlRenderer::isStill(const FieldItem& item) const {
    // A picture qualifies by its kind and order, not by standing still: if it does move, the
    // layer's signature changes and the layer is drawn anew.
    return item.kind == FieldItem::Kind::Picture && !item.picture.airplane && item.order < order::kPath;
}

// Projects an item and picks its texture and colour without drawing, so the still layer can
// compare before it paints.
SdlRenderer::PlacedPicture SdlRenderer::placePicture(const FieldItem& item, float throb) {
    PlacedPicture out;
    const WorldPicture& p = item.picture;
    out.quad = project(p.center, p.right * (p.size.x * 0.5f), p.forward * (p.size.y * 0.5f));
    // An item out of view returns before the cache is asked, so no picture is made for it.
    if (!out.quad.visible) return out;
    Color color = p.color;
    if (item.kind == FieldItem::Kind::Halo) {
        out.texture = pictures_->ring();
        color = kHaloColor;
        color.a *= throb;
    } else if (!p.sprite.empty()) {
        // Asked for at its size on screen, twice the half sides, so the copy can often be one to
        // one. With no sprite the texture stays empty and drawQuad fills a plain shape.
        out.texture = pictures_->picture(p.sprite, length(out.quad.halfRight) * 2, length(out.quad.halfUp) * 2);
    }
    out.color = sdlColor(color);
    return out;
}

void SdlRenderer::drawField(engine::Engine& engine) {
    collectField(engine);
    // Stops at the first item that is not still. A still picture sorted after a moving one is not
    // part of the layer, as it has to be drawn over it.
    std::size_t still = 0;
    while (still < items_.size() && isStill(items_[still])) ++still;
    // Called even when no item is still, because the sky is drawn there too.
    drawStillLayer(engine, still);
    if (items_.size() == still) return;

    engine::Camera* cam = engine::Camera::main();
    Vec3 camRight = cam ? cam->transform().right() : Vec3{1, 0, 0};
    // The halo throbs in real time so it stays alive while the game is paused.
    float throb = 0.7f + 0.3f * std::sin(static_cast<float>(engine.time().realtimeSinceStartup) * 9.0f);
    for (std::size_t i = still; i < items_.size(); ++i) drawFieldItem(items_[i], camRight, throb);
}

void SdlRenderer::drawStillLayer(engine::Engine& engine, std::size_t count) {
    // The pictures are asked for every frame whatever is drawn, so their sizes settle and they stay
    // cached as before; what they would draw makes the layer's signature.
    const PlacedSky sky = placeSky(engine);
    // Whatever decides how the layer looks has to go into this value. A property left out could
    // change on screen unnoticed while the old pixels are copied back.
    Fold fold;
    fold.number(width_);
    fold.number(height_);
    if (sky.texture.texture)
        fold.number(sky.texture.serial);
    else
        fold.color(sdlColor(sky.base));
    still_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // The throb matters to halos alone, and they are not part of this layer.
        still_.push_back(placePicture(items_[i], 1.0f));
        const PlacedPicture& p = still_.back();
        // Folded before the skip, so an item that enters or leaves the view changes the signature.
        fold.number(static_cast<std::uint64_t>(p.quad.visible));
        if (!p.quad.visible) continue;
        fold.point(p.quad.center);
        fold.point(p.quad.halfRight);
        fold.point(p.quad.halfUp);
        fold.number(p.texture.serial);
        fold.color(p.color);
    }
    const std::uint64_t signature = fold.value();
    // Over three equal frames, the first draws the layer, the second draws it again and keeps it,
    // and the third copies it back.
    const bool seenBefore = signature == lastStillSignature_;
    lastStillSignature_ = signature;

    // On a surface of its own (offscreen, or a window drawn in software), the layer's pixels are kept; in
    // a window drawn on the GPU, a texture of the game area's size holds it.
    const std::optional<SDL_Rect> area = stillArea();
    // Remembered by address: when the window gets another surface, the comparison below fails and
    // the layer is drawn afresh.
    SDL_Surface* const keptOn = area ? stillSurface() : nullptr;
    const bool inTexture = !area && !surface_ && keepStillLayer_ && !stillTextureFailed_;
    if ((area || inTexture) && stillLayerValid_ && signature == stillLayerSignature_ && keptOn == keptOn_) {
        if (area)
            copyStillLayer(*area, false);
        else
            copyStillTexture();
        // What follows draws on with the renderer's state as the layer's drawing left it (a path's
        // ribbon takes the draw blend mode).
        SDL_SetRenderDrawBlendMode(renderer_, stillBlend_);
        SDL_SetRenderDrawColor(renderer_, stillColor_.r, stillColor_.g, stillColor_.b, stillColor_.a);
        return;
    }
    // Cleared before drawing, so that if keeping the layer fails further down, the next frame does
    // not reuse old pixels.
    stillLayerValid_ = false;
    // Kept once it is seen twice running: a layer that changes from frame to frame (the camera shaking,
    // the pictures settling at their size) would only cost a copy more.
    if (inTexture && seenBefore && drawStillLayerIntoTexture(sky)) {
        SDL_GetRenderDrawBlendMode(renderer_, &stillBlend_);
        SDL_GetRenderDrawColor(renderer_, &stillColor_.r, &stillColor_.g, &stillColor_.b, &stillColor_.a);
        stillLayerValid_ = true;
        stillLayerSignature_ = signature;
        keptOn_ = nullptr;
        copyStillTexture();
        return;
    }
    drawSky(sky);
    for (const PlacedPicture& p : still_)
        if (p.quad.visible) drawQuad(p.texture, p.quad, p.color);
    // Drawn first, then read back from the surface. The draw state is saved with it because a
    // later frame that copies the layer skips the calls that set it.
    if (area && seenBefore && copyStillLayer(*area, true)) {
        SDL_GetRenderDrawBlendMode(renderer_, &stillBlend_);
        SDL_GetRenderDrawColor(renderer_, &stillColor_.r, &stillColor_.g, &stillColor_.b, &stillColor_.a);
        stillLayerValid_ = true;
        stillLayerSignature_ = signature;
        keptOn_ = keptOn;
    }
}

// Draws the layer into a texture of the game area's size, creating it when missing or of another
// size. False means the window still needs the layer drawn.
bool SdlRenderer::drawStillLayerIntoTexture(const PlacedSky& sky) {
    // Only a game area of whole pixels is copied one to one.
    const int w = static_cast<int>(width_), h = static_cast<int>(height_);
    // A width of 1280.5 would be cut to 1280 and turned down here. This does not count as a
    // failure for good: once the size is whole again, the texture is tried again.
    if (static_cast<float>(w) != width_ || static_cast<float>(h) != height_ || w <= 0 || h <= 0) return false;
    if (!stillTexture_ || stillTextureW_ != w || stillTextureH_ != h) {
        stillTexture_.reset();
        if (SDL_RenderTargetSupported(renderer_))
            stillTexture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
        if (!stillTexture_) {
            engine::log::warning(std::string("the field's still layer has no texture; drawn whole each frame: ") +
                                 SDL_GetError());
            // Stays set, so the attempt and its warning are not repeated each frame.
            stillTextureFailed_ = true;
            return false;
        }
        stillTextureW_ = w;
        stillTextureH_ = h;
        // The layer is opaque and covers the area, so it is copied over what is there without
        // blending or filtering.
        SDL_SetTextureBlendMode(stillTexture_.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(stillTexture_.get(), SDL_ScaleModeNearest);
    }
    // While this target is set, directTarget returns null, so the sky and the pictures go through
    // SDL into the texture and not into a window's surface.
    if (SDL_SetRenderTarget(renderer_, stillTexture_.get()) != 0) {
        engine::log::warning(std::string("the field's still layer cannot be drawn into; drawn whole each frame: ") +
                             SDL_GetError());
        stillTextureFailed_ = true;
        return false;
    }
    drawSky(sky);
    for (const PlacedPicture& p : still_)
        if (p.quad.visible) drawQuad(p.texture, p.quad, p.color);
    SDL_SetRenderTarget(renderer_, nullptr);
    // Later drawing counts from the game area's corner again, so its viewport is set anew after
    // the change of target.
    SDL_RenderSetViewport(renderer_, viewport_ ? &*viewport_ : nullptr);
    return true;
}

void SdlRenderer::copyStillTexture() {
    // Placed from the viewport's corner at the texture's own size, one pixel to one.
    const SDL_Rect all{0, 0, stillTextureW_, stillTextureH_};
    SDL_RenderCopy(renderer_, stillTexture_.get(), nullptr, &all);
}

// Returns the surface whose pixels can be read and written back, or null when the drawing lands
// elsewhere: on the GPU, in a texture, scaled, or in a window that is not on screen.
SDL_Surface* SdlRenderer::stillSurface() const {
    if (surface_) return surface_.get();
    if (!software_ || SDL_GetRenderTarget(renderer_) != nullptr) return nullptr;
    // The window's own pixels, while the renderer draws into them one to one and they are on screen.
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(renderer_, &logicalW, &logicalH);
    if (scaleX != 1.0f || scaleY != 1.0f || logicalW != 0 || logicalH != 0) return nullptr;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    if (!window || (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return nullptr;
    return SDL_GetWindowSurface(window);
}

std::optional<SDL_Rect> SdlRenderer::stillArea() const {
    // With the still layer switched off no surface is asked for, and the result is empty.
    SDL_Surface* surface = keepStillLayer_ ? stillSurface() : nullptr;
    // The copying works in steps of four bytes a pixel, so other formats are turned down.
    if (!surface || surface->format->BytesPerPixel != 4) return std::nullopt;
    const SDL_Rect all{0, 0, surface->w, surface->h};
    const SDL_Rect area = viewport_.value_or(all);
    // The game area must be whole pixels inside the surface, as the field is drawn.
    if (static_cast<float>(area.w) != width_ || static_cast<float>(area.h) != height_ || area.x < 0 || area.y < 0 ||
        area.x + area.w > all.w || area.y + area.h > all.h || area.w <= 0 || area.h <= 0)
        return std::nullopt;
    return area;
}

// With `keep` it saves the area from the surface into stillPixels_, without it the other way
// round. False means that nothing was copied.
bool SdlRenderer::copyStillLayer(const SDL_Rect& area, bool keep) {
    // What is queued must reach the surface first (or, restoring, must not land over the copy later).
    SDL_RenderFlush(renderer_);
    // The kept rows are packed without gaps, while the surface's rows are `pitch` bytes apart and
    // may be longer. An area 1280 wide takes 5120 bytes a row.
    const std::size_t row = static_cast<std::size_t>(area.w) * 4;
    // The buffer is sized when keeping. Putting back relies on that size, which holds because the
    // game area's width and height are part of the signature.
    if (keep && stillPixels_.size() != row * static_cast<std::size_t>(area.h)) {
        stillPixels_ = PixelBuffer(row * static_cast<std::size_t>(area.h));
        if (stillPixels_.empty()) return false;
    }
    SDL_Surface* surface = stillSurface();
    if (!surface) return false;
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock) SDL_LockSurface(surface);
    auto* pixels = static_cast<Uint8*>(surface->pixels);
    // Takes x and y from the area's corner: with the area at x 160, a run from x 10 starts 680
    // bytes into the surface's row and 40 into the kept one.
    auto copyRun = [&](int x, int y, int count) {
        Uint8* line = pixels + static_cast<std::size_t>(area.y + y) * static_cast<std::size_t>(surface->pitch) +
                      static_cast<std::size_t>(area.x + x) * 4;
        Uint8* kept = stillPixels_.data() + row * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4;
        if (keep)
            std::memcpy(kept, line, static_cast<std::size_t>(count) * 4);
        else
            std::memcpy(line, kept, static_cast<std::size_t>(count) * 4);
    };
    // Putting back, only what was drawn over since the layer was last whole on the surface, where that is
    // known and the area has stayed where it was.
    const bool onlyDamage = !keep && damage_.known() && damage_.width() == area.w && damage_.height() == area.h &&
                            damagedArea_.x == area.x && damagedArea_.y == area.y;
    // What is put back is what changes on the output, besides what this frame draws next; a layer drawn
    // or put back whole changes all of it.
    if (onlyDamage) {
        changedArea_ = area;
        changed_ = damage_;
        damage_.forEachRun([&](int x, int y, int count) { copyRun(x, y, count); });
    } else {
        // Used when keeping, and when the damage is unknown or was noted for an area of another
        // size or place.
        changed_.everything();
        for (int y = 0; y < area.h; ++y) copyRun(0, y, area.w);
    }
    if (lock) SDL_UnlockSurface(surface);
    // From here the area shows the layer whole; what is drawn on it next is noted.
    damage_.reset(area.w, area.h);
    damagedArea_ = area;
    return true;
}

void SdlRenderer::drawFieldItem(const FieldItem& item, Vec3 camRight, float throb) {
    using Kind = FieldItem::Kind;
    // Pictures and halos are placed just before drawing; paths and particles are projected point
    // by point.
    switch (item.kind) {
        case Kind::Picture:
        case Kind::Halo: {
            const PlacedPicture p = placePicture(item, throb);
            if (p.quad.visible) drawQuad(p.texture, p.quad, p.color);
            break;
        }
        case Kind::Path: {
            const auto& mesh = item.path->mesh();
            // vertices_ and indices_ are scratch lists shared with the radial and panel drawing,
            // so their contents last only until the next shape.
            vertices_.resize(mesh.vertices().size());
            for (std::size_t i = 0; i < vertices_.size(); ++i) {
                const engine::LineVertex& lv = mesh.vertices()[i];
                Vec3 s = worldToSdl(lv.position);
                vertices_[i] = {{s.x, s.y}, sdlColor(lv.color), {0, 0}};
            }
            indices_.assign(mesh.indices().begin(), mesh.indices().end());
            fillTriangles(vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                          static_cast<int>(indices_.size()));
            break;
        }
        case Kind::Explosion: {
            CachedTexture dot = pictures_->softDot();
            if (!dot.texture) break;
            for (const auto& particle : item.explosion->particles()) {
                Vec3 c = worldToSdl(particle.position);
                // Behind the camera the projection is mirrored, so such a particle would turn up
                // in a wrong place.
                if (c.z <= 0) continue;
                // The radius is measured by projecting a second point half a size to the camera's
                // right, so nearer particles come out larger. It is held to at least one pixel,
                // which keeps distant ones from vanishing.
                Vec3 edge = worldToSdl(particle.position + camRight * (particle.size * 0.5f));
                float r = std::max(1.0f, std::hypot(edge.x - c.x, edge.y - c.y));
                SDL_Color color = sdlColor(item.explosion->colorAt(particle));
                if (color.a == 0) continue;
                modulate(dot.texture, color);
                SDL_FRect dst{c.x - r, c.y - r, r * 2, r * 2};
                copy(dot.texture, nullptr, dst, dot.pixels);
            }
            break;
        }
    }
}

// ---- canvas ----

void SdlRenderer::drawCanvas(engine::Engine& engine) {
    // The list is drawn in the order it is given, so later items lie over earlier ones.
    for (const engine::UiDrawItem& item : engine::collectDrawItems(engine)) drawUiItem(item);
}

// Fills a clockwise sweep of a rectangle as a fan of triangles around its centre, with the texture
// or in the plain colour.
void SdlRenderer::drawRadial(SDL_Texture* texture, const UiBox& box, float fill, const SDL_Color& color) {
    // A fill of 0.25 ends at a quarter turn. Values outside 0 to 1 are clamped, so the sweep does
    // not overlap itself.
    float end = std::clamp(fill, 0.0f, 1.0f) * 2.0f * engine::kPi;
    // The box must have an extent because the texture coordinates below divide by it.
    if (end <= 0 || box.width() <= 0 || box.height() <= 0) return;
    float hw = box.width() * 0.5f, hh = box.height() * 0.5f;
    Vec2 c = box.center();
    // Angles clockwise from 12 o'clock; the corners are added so the sweep's edge follows the rectangle.
    std::vector<float> angles;
    for (int i = 0; i <= kRadialSegments; ++i) {
        float a = end * static_cast<float>(i) / kRadialSegments;
        angles.push_back(a);
    }
    // For a square these are 45, 135, 225 and 315 degrees. Without them a triangle would cut
    // straight across a corner. A corner exactly at the end is already there as the last step.
    for (float a : {std::atan2(hw, hh), engine::kPi - std::atan2(hw, hh), engine::kPi + std::atan2(hw, hh),
                    2.0f * engine::kPi - std::atan2(hw, hh)})
        if (a < end) angles.push_back(a);
    // The corners were appended after the steps, and the fan needs its rim in order.
    std::sort(angles.begin(), angles.end());

    auto vertexAt = [&](Vec2 p) {
        SDL_FPoint s = toSdl(p);
        // Engine boxes have y upwards and textures downwards, so v is measured from the top of the
        // box.
        return SDL_Vertex{s, color, {(p.x - box.min.x) / box.width(), (box.max.y - p.y) / box.height()}};
    };
    vertices_.clear();
    indices_.clear();
    vertices_.push_back(vertexAt(c));
    for (float a : angles) {
        float dx = std::sin(a), dy = std::cos(a);
        // The distance along the ray to whichever side it meets first. In a box of 40 by 20 a ray
        // pointing right goes 20 to the side. A ray along one axis never meets the sides parallel
        // to it, and 1e30 takes those out of the choice.
        float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f,
                           std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f);
        vertices_.push_back(vertexAt({c.x + dx * t, c.y + dy * t}));
    }
    // Vertex 0 is the centre. A full sweep needs no closing triangle, since its last rim point
    // falls on the first.
    for (int i = 1; i + 1 < static_cast<int>(vertices_.size()); ++i) {
        indices_.insert(indices_.end(), {0, i, i + 1});
    }
    if (!texture) {
        fillTriangles(vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                      static_cast<int>(indices_.size()));
        return;
    }
    modulate(texture, {255, 255, 255, 255});
    geometry(texture, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
             static_cast<int>(indices_.size()));
}

void SdlRenderer::drawUiItem(const engine::UiDrawItem& item) {
    Color color = item.color;
    // The item's alpha already includes the colour's own, so it replaces that alpha rather than
    // multiplying it.
    color.a = item.alpha;
    // Darkens the colour but not the alpha; a pressed item must not become more see-through.
    if (item.pressed) color = {color.r * kPressedShade, color.g * kPressedShade, color.b * kPressedShade, color.a};
    SDL_Color c = sdlColor(color);
    if (c.a == 0) return;
    UiBox box = item.rect;
    if (box.width() <= 0 || box.height() <= 0) return;
    double angle = -item.rotationDegrees;  // engine: counter-clockwise with y up; SDL: clockwise with y down
    SDL_FPoint pivot = toSdl(item.pivot);

    if (item.kind == engine::UiDrawItem::Kind::Text) {
        const engine::UiText& t = *item.text;
        if (std::abs(angle) < 0.01) {
            drawText(t.text, box, t.fontSize * item.pixelScale.y, color, t.alignment, t.font);
            return;
        }
        // Turned texts are rare (a spinning label); drawn unaligned about the pivot.
        PictureCache::Text text =
            pictures_->text(t.text, t.font, t.fontSize * item.pixelScale.y, box.width(), t.alignment);
        if (!text.texture.texture) return;
        float w = text.texture.width * text.scale, h = text.texture.height * text.scale;
        SDL_FRect r = toSdl(box);
        SDL_FRect dst{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
        // copyTurned takes the centre from the corner of dst, so the pivot on screen is converted.
        // It may well lie outside the text.
        SDL_FPoint centre{pivot.x - dst.x, pivot.y - dst.y};
        modulate(text.texture.texture, c);
        copyTurned(text.texture.texture, nullptr, &dst, angle, &centre, SDL_FLIP_NONE);
        return;
    }

    if (item.kind == engine::UiDrawItem::Kind::Image) {
        const engine::UiImage& image = *item.image;
        const bool framed = image.cornerRadius > 0 || image.borderWidth > 0 || image.shadowSize > 0;
        // The frame is drawn for plain panels alone; an image with a sprite or a fill method takes
        // the ordinary way below and shows no border or shadow.
        if (framed && image.sprite.empty() && image.fillMethod == engine::UiImage::FillMethod::None) {
            drawFramedPanel(item, color);
            return;
        }
    }

    CachedTexture texture;
    SDL_Rect src{0, 0, 0, 0};
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // the part of the picture shown, SDL texture space (y down)
    if (item.kind == engine::UiDrawItem::Kind::RawImage) {
        const engine::UiRawImage& raw = *item.rawImage;
        engine::Vec4 uv = raw.uvRect;
        // An empty part shows nothing, and the size asked for below divides by it.
        if (uv.z <= 0 || uv.w <= 0) return;
        // The whole picture is asked for at the size that makes the shown part fit the box: half
        // of it in a box 100 wide needs a picture 200 wide.
        if (!raw.texture.empty()) texture = pictures_->picture(raw.texture, box.width() / uv.z, box.height() / uv.w);
        u0 = uv.x, u1 = uv.x + uv.z;
        // uvRect counts from the bottom. The lowest quarter, y 0 and height 0.25, becomes v from
        // 0.75 to 1.
        v0 = 1.0f - (uv.y + uv.w), v1 = 1.0f - uv.y;
    } else {
        const engine::UiImage& image = *item.image;
        // Asked for before the box is cut by the fill, so a moving bar keeps one picture size and
        // its image is uncovered rather than squeezed.
        if (!image.sprite.empty()) texture = pictures_->picture(image.sprite, box.width(), box.height());
        float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        switch (image.fillMethod) {
            case engine::UiImage::FillMethod::None:
                break;
            case engine::UiImage::FillMethod::Horizontal:
                // Box and picture are cut alike: a fill of 0.25 on a box 200 wide leaves 50 pixels
                // showing the left quarter.
                box.max.x = box.min.x + box.width() * fill;
                u1 = fill;
                break;
            case engine::UiImage::FillMethod::Vertical:
                box.max.y = box.min.y + box.height() * fill;
                // The box grows from its bottom edge, so the part shown is the lower one and v
                // starts further down.
                v0 = 1.0f - fill;
                break;
            case engine::UiImage::FillMethod::Radial:
                if (texture.texture) modulate(texture.texture, c);
                drawRadial(texture.texture, box, fill, c);
                return;
        }
        // Tested a second time because a fill of 0 has just emptied the box.
        if (box.width() <= 0 || box.height() <= 0) return;
    }

    SDL_FRect dst = toSdl(box);
    // Worked out from the cut box, so a partly filled bar still turns about the item's own pivot.
    SDL_FPoint centre{pivot.x - dst.x, pivot.y - dst.y};
    if (!texture.texture) {
        if (std::abs(angle) < 0.01) {
            fillRect(box, color);
            return;
        }
        // A turned plain rectangle.
        float rad = static_cast<float>(angle) * engine::kDeg2Rad;
        float cs = std::cos(rad), sn = std::sin(rad);
        auto turned = [&](float x, float y) {
            float dx = x - pivot.x, dy = y - pivot.y;
            return SDL_Vertex{{pivot.x + dx * cs - dy * sn, pivot.y + dx * sn + dy * cs}, c, {0, 0}};
        };
        // The corners run round the rectangle, so both triangles share the diagonal from 0 to 2
        // and leave no gap.
        SDL_Vertex v[4] = {turned(dst.x, dst.y), turned(dst.x + dst.w, dst.y), turned(dst.x + dst.w, dst.y + dst.h),
                           turned(dst.x, dst.y + dst.h)};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        fillTriangles(v, 4, idx, 6);
        return;
    }
    // A narrow strip could round to no pixels at all, so at least one is taken: a fill of 0.002 on
    // a picture 100 wide gives 0.2, which rounds to 0 and is raised to 1.
    src = {static_cast<int>(std::lround(u0 * texture.width)), static_cast<int>(std::lround(v0 * texture.height)),
           std::max(1, static_cast<int>(std::lround((u1 - u0) * texture.width))),
           std::max(1, static_cast<int>(std::lround((v1 - v0) * texture.height)))};
    modulate(texture.texture, c);
    if (std::abs(angle) < 0.01) {
        // Compared with the part shown, not the whole picture, since that part is what lands in
        // dst.
        dst = snapped(dst, src.w, src.h);
        copy(texture.texture, &src, dst, texture.pixels);
    } else {
        copyTurned(texture.texture, &src, &dst, angle, &centre, SDL_FLIP_NONE);
    }
}

// Fills an outline as a fan around its centre and, given a second outline, adds a band fading out
// towards it. The centre must see every point of the outline in a straight line, as it does in a
// rounded rectangle.
void SdlRenderer::fillContour(const std::vector<SDL_FPoint>& ring, SDL_FPoint centre, const SDL_Color& color,
                              const std::vector<SDL_FPoint>* fade) {
    const int n = static_cast<int>(ring.size());
    if (n < 3 || color.a == 0) return;
    vertices_.clear();
    indices_.clear();
    vertices_.push_back({centre, color, {0, 0}});
    for (const SDL_FPoint& p : ring) vertices_.push_back({p, color, {0, 0}});
    // The remainder closes the ring: with four points the last triangle is 0, 4, 1.
    for (int i = 0; i < n; ++i) indices_.insert(indices_.end(), {0, 1 + i, 1 + (i + 1) % n});
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    fillTriangles(vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                  static_cast<int>(indices_.size()));
    // Has to come after the fill above, because fillBand empties and reuses the same scratch
    // lists.
    if (fade) fillBand(ring, *fade, color, true);
}

// Fills the strip between two outlines by joining points of the same index, so both need the same
// number of points from the same starting corner. Unequal outlines draw nothing.
void SdlRenderer::fillBand(const std::vector<SDL_FPoint>& from, const std::vector<SDL_FPoint>& to,
                           const SDL_Color& color, bool fadeOut) {
    const int n = static_cast<int>(from.size());
    if (n < 3 || static_cast<int>(to.size()) != n || color.a == 0) return;
    // Keeps the colour and drops just the alpha, so the fade does not darken on its way out.
    const SDL_Color far = fadeOut ? SDL_Color{color.r, color.g, color.b, 0} : color;
    vertices_.clear();
    indices_.clear();
    for (const SDL_FPoint& p : from) vertices_.push_back({p, color, {0, 0}});
    for (const SDL_FPoint& p : to) vertices_.push_back({p, far, {0, 0}});
    for (int i = 0; i < n; ++i) {
        // Two triangles for each step, wrapping at the end: with 20 points, step 19 joins 19 and 0
        // on the near side with 39 and 20 on the far one.
        const int a = i, b = (i + 1) % n, fa = n + i, fb = n + (i + 1) % n;
        indices_.insert(indices_.end(), {a, fa, fb, a, fb, b});
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    fillTriangles(vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                  static_cast<int>(indices_.size()));
}

// Paints a panel from the bottom up: shadow, border with its soft outer edge, then the face.
// Without a border the face gets the soft edge itself.
void SdlRenderer::drawFramedPanel(const engine::UiDrawItem& item, const Color& fill) {
    const engine::UiImage& image = *item.image;
    // item.alpha carries the colour's own alpha; the border and the shadow take only the groups' and the
    // fade's share of it.
    const float shared = image.color.a > 0 ? std::clamp(item.alpha / image.color.a, 0.0f, 1.0f) : 0.0f;
    // The smaller scale serves both directions, so corners stay round and borders even when the
    // panel is stretched.
    const float px = std::min(item.pixelScale.x, item.pixelScale.y);
    const SDL_FRect r = toSdl(item.rect);
    const float degrees = -item.rotationDegrees;
    const SDL_FPoint pivot = toSdl(item.pivot);
    const float cs = std::cos(degrees * engine::kDeg2Rad), sn = std::sin(degrees * engine::kDeg2Rad);
    const float radius = std::clamp(image.cornerRadius * px, 0.0f, std::min(r.w, r.h) * 0.5f);
    // Larger corners get more points, up to 12 steps: a radius of 12 pixels gives 6, and 30 or
    // more gives 12. One count for the whole panel lets its outlines pair up in fillBand.
    const int perCorner = std::clamp(static_cast<int>(radius / 3.0f) + 2, 2, 12);
    auto outline = [&](const SDL_FRect& rect, float rounding) {
        return roundedOutline(rect, rounding, perCorner, degrees, pivot);
    };
    auto centreOf = [&](const SDL_FRect& rect) {
        return turnedAbout({rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f}, pivot, cs, sn);
    };

    // At half the shorter side the border already meets in the middle; more would turn the inner
    // rectangle inside out.
    const float border = std::clamp(image.borderWidth * px, 0.0f, std::min(r.w, r.h) * 0.5f);
    const SDL_Color fillColor = sdlColor(fill);
    if (image.shadowSize > 0) {
        const float reach = image.shadowSize * px;
        const float drop = reach * kShadowDrop, spread = reach - drop;
        const SDL_FRect under = grown(r, 0.0f, drop);
        // The core has the panel's size and is moved down; from there the shadow fades to nothing
        // at the wider outline.
        const std::vector<SDL_FPoint> core = outline(under, radius);
        const std::vector<SDL_FPoint> edge = outline(grown(under, spread), radius + spread);
        // An opaque face on the axes paints over the middle of the shadow under it: the shadow leaves
        // that undrawn (its rounded corners and a pixel or two of cut corners kept clear of it).
        if (fillColor.a == 0xFF && std::abs(degrees) < 1e-6f) {
            constexpr float kMargin = 2.0f;
            // The larger of border and radius, plus the margin: a border of 3 and a radius of 10
            // give 12. Inside that no rounded corner or border is left, just the opaque face.
            const float inset = border + std::max(0.0f, radius - border) + kMargin;
            // Rounded inwards, so the hole never reaches past the face. The limits below also keep
            // the coordinates in range for the conversion to int; beyond them the shadow is simply
            // drawn whole.
            const float x0 = std::ceil(r.x + inset), y0 = std::ceil(r.y + inset);
            const float x1 = std::floor(r.x + r.w - inset), y1 = std::floor(r.y + r.h - inset);
            if (x1 > x0 && y1 > y0 && std::fabs(x0) < kFarthestDrawn && std::fabs(y0) < kFarthestDrawn &&
                std::fabs(x1) < kFarthestDrawn && std::fabs(y1) < kFarthestDrawn)
                hole_ = SDL_Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                                 static_cast<int>(y1 - y0)};
        }
        // An item alpha of 0.4 over a colour alpha of 0.8 makes the share 0.5 and the shadow's
        // alpha 0.225.
        fillContour(core, centreOf(under), sdlColor({0, 0, 0, kShadowAlpha * shared}), &edge);
        // Taken away at once, or the border and the face drawn next would be left open in the
        // middle too.
        hole_.reset();
    }

    const std::vector<SDL_FPoint> outer = outline(r, radius);
    // The radius grows along with the rectangle, which keeps the two outlines the same distance
    // apart round the corners.
    const std::vector<SDL_FPoint> feather = outline(grown(r, kEdgeFeather), radius + kEdgeFeather);
    if (border <= 0) {
        fillContour(outer, centreOf(r), fillColor, &feather);
        return;
    }
    Color edge = image.borderColor;
    edge.a *= shared;
    // The fill colour arrives already darkened from drawUiItem, but the border's comes straight
    // from the image.
    if (item.pressed) edge = {edge.r * kPressedShade, edge.g * kPressedShade, edge.b * kPressedShade, edge.a};
    const SDL_Color borderColor = sdlColor(edge);
    const SDL_FRect innerRect = grown(r, -border);
    // The inner corner has what is left of the radius after the border, and is square once the
    // border is as wide as the radius.
    const std::vector<SDL_FPoint> inner = outline(innerRect, std::max(0.0f, radius - border));
    fillBand(outer, inner, borderColor, false);
    fillBand(outer, feather, borderColor, true);
    // Needs no soft edge, since it meets the border along the same outline.
    fillContour(inner, centreOf(innerRect), fillColor);
}

// ---- screenshots ----

bool renderToPng(engine::Engine& engine, const std::filesystem::path& file, int width, int height) {
    // A renderer of its own, with its own picture cache, is made for each call and dropped at the
    // end, so the window's renderer is not touched.
    auto renderer = SdlRenderer::offscreen(width, height, engine.resources());
    if (!renderer) return false;
    float oldW = engine.screenWidth(), oldH = engine.screenHeight();
    // render() takes the size of the game area from the engine, so it is set for this one drawing.
    // It is put back before saving, so a file that cannot be written does not leave the engine at
    // the wrong size.
    engine.setScreenSize(static_cast<float>(width), static_cast<float>(height));
    renderer->render(engine);
    engine.setScreenSize(oldW, oldH);
    return renderer->savePng(file);
}

}  // namespace frontend
