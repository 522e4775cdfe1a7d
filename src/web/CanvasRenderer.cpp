#include "web/CanvasRenderer.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PathLine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiGraphic.h"
#include "frontend/HexColor.h"
#include "frontend/WorldPictures.h"

// The page's side: one 2D context, pictures cached by file, drawn in game-area pixels (y down).
// clang-format off
EM_JS(void, kestrel_canvas_install, (), {
    const k = Module.kestrel;
    const paint = k.paint = {pictures: k.pictures, tints: new Map()};
    paint.picture = name => {
        let picture = paint.pictures.get(name);
        if (picture === undefined) {
            picture = new Image();
            picture.decoding = "async";
            let bytes = FS.readFile(name);
            const svg = name.endsWith(".svg");
            // The desktop's rasteriser draws no text of a picture (what a creative says is written over it
            // by the game): the browser is given the picture without its texts, so both show the same.
            if (svg) bytes = new TextDecoder().decode(bytes).replace(/<text[^]*?<[/]text>/g, "");
            picture.src = URL.createObjectURL(new Blob([bytes], {type: svg ? "image/svg+xml" : "image/png"}));
            paint.pictures.set(name, picture);
        }
        return picture.complete && picture.naturalWidth > 0 ? picture : null;
    };
    // The picture multiplied by a colour (a pressed button's shade, a tinted sprite), as the desktop's
    // texture colour does: drawn once at about the size it is shown, then kept.
    paint.tinted = (picture, name, w, h, r, g, b) => {
        const tw = Math.max(8, Math.ceil(w / 8) * 8), th = Math.max(8, Math.ceil(h / 8) * 8);
        const key = name + "@" + tw + "x" + th + "/" + [r, g, b].map(v => Math.round(v * 255)).join(",");
        let canvas = paint.tints.get(key);
        if (canvas === undefined) {
            if (paint.tints.size >= 256) paint.tints.clear();
            canvas = document.createElement("canvas");
            canvas.width = tw;
            canvas.height = th;
            const t = canvas.getContext("2d");
            t.drawImage(picture, 0, 0, tw, th);
            t.globalCompositeOperation = "multiply";
            t.fillStyle = k.rgba(r, g, b, 1);
            t.fillRect(0, 0, tw, th);
            t.globalCompositeOperation = "destination-in";
            t.drawImage(picture, 0, 0, tw, th);
            paint.tints.set(key, canvas);
        }
        return canvas;
    };
    // The part (sx, sy, sw, sh; 0..1) of a picture over (x, y, w, h), in the colour (r, g, b) at alpha a. No
    // file: the box in the colour. A picture the browser has not decoded yet: nothing, for now.
    paint.image = (ctx, name, sx, sy, sw, sh, x, y, w, h, r, g, b, a) => {
        ctx.globalAlpha = a;
        if (!name) {
            ctx.fillStyle = k.rgba(r, g, b, 1);
            ctx.fillRect(x, y, w, h);
            return;
        }
        const picture = paint.picture(name);
        if (!picture) return;
        let source = picture, iw = picture.naturalWidth, ih = picture.naturalHeight;
        if (r < 0.999 || g < 0.999 || b < 0.999) {
            source = paint.tinted(picture, name, (w / Math.max(sw, 1e-3)) * k.scale, (h / Math.max(sh, 1e-3)) * k.scale,
                                  r, g, b);
            iw = source.width;
            ih = source.height;
        }
        ctx.drawImage(source, sx * iw, sy * ih, Math.max(1e-3, sw * iw), Math.max(1e-3, sh * ih), x, y, w, h);
    };
    // A rounded rectangle as a sub-path, clockwise on the page.
    paint.rounded = (ctx, x, y, w, h, radius) => {
        const rr = Math.max(0, Math.min(radius, w / 2, h / 2));
        ctx.moveTo(x + rr, y);
        ctx.arcTo(x + w, y, x + w, y + h, rr);
        ctx.arcTo(x + w, y + h, x, y + h, rr);
        ctx.arcTo(x, y + h, x, y, rr);
        ctx.arcTo(x, y, x + w, y, rr);
        ctx.closePath();
    };
    // The band between the rounded rectangle and the same grown by `by`.
    paint.band = (ctx, x, y, w, h, radius, from, to) => {
        ctx.beginPath();
        paint.rounded(ctx, x - to, y - to, w + 2 * to, h + 2 * to, radius + to);
        paint.rounded(ctx, x - from, y - from, w + 2 * from, h + 2 * from, radius + from);
        ctx.fill("evenodd");
    };
    // A disc whose alpha follows `alphaAt(distance from the centre, 0..1)`: the desktop's generated dot
    // and ring.
    paint.shaded = (x, y, radius, r, g, b, a, alphaAt) => {
        const ctx = k.ctx;
        const shade = ctx.createRadialGradient(x, y, 0, x, y, radius);
        for (let i = 0; i <= 16; ++i) shade.addColorStop(i / 16, k.rgba(r, g, b, a * alphaAt(i / 16)));
        ctx.fillStyle = shade;
        ctx.beginPath();
        ctx.arc(x, y, radius, 0, 2 * Math.PI);
        ctx.fill();
    };
});
EM_JS(void, kestrel_canvas_begin, (float width, float height), {
    const k = Module.kestrel;
    k.ctx.setTransform(k.scale, 0, 0, k.scale, 0, 0);
    k.ctx.clearRect(0, 0, width, height);
    k.ctx.globalAlpha = 1;
});
EM_JS(void, kestrel_canvas_rect, (float x, float y, float w, float h, float angle, float px, float py, float r,
                                  float g, float b, float a), {
    const ctx = Module.kestrel.ctx;
    ctx.save();
    ctx.translate(px, py);
    ctx.rotate(angle);
    ctx.translate(-px, -py);
    ctx.fillStyle = Module.kestrel.rgba(r, g, b, a);
    ctx.fillRect(x, y, w, h);
    ctx.restore();
});
// A picture over (x, y, w, h) turned about (px, py); `sx..sh` the part of it shown (0..1); `mirror`: flipped
// top to bottom; (r, g, b) the colour it is multiplied by (and the box's colour when there is no file).
EM_JS(void, kestrel_canvas_picture, (const char* file, float x, float y, float w, float h, float angle, float px,
                                     float py, float sx, float sy, float sw, float sh, int mirror, float r, float g,
                                     float b, float a), {
    const k = Module.kestrel;
    const ctx = k.ctx;
    ctx.save();
    ctx.translate(px, py);
    ctx.rotate(angle);
    ctx.translate(-px, -py);
    if (mirror) {
        ctx.translate(0, 2 * y + h);
        ctx.scale(1, -1);
    }
    k.paint.image(ctx, UTF8ToString(file), sx, sy, sw, sh, x, y, w, h, r, g, b, a);
    ctx.restore();
});
// The part of a picture (or of the box's colour, without a file) swept clockwise from 12 o'clock through
// `fill` of a turn about the box's centre.
EM_JS(void, kestrel_canvas_radial, (const char* file, float x, float y, float w, float h, float fill, float r,
                                    float g, float b, float a), {
    const k = Module.kestrel;
    const ctx = k.ctx;
    const end = Math.min(Math.max(fill, 0), 1) * 2 * Math.PI;
    if (!(end > 0)) return;
    const cx = x + w / 2, cy = y + h / 2, reach = Math.hypot(w, h);
    ctx.save();
    ctx.beginPath();
    ctx.moveTo(cx, cy);
    for (let i = 0; i <= 64; ++i) {
        const turn = end * i / 64;
        ctx.lineTo(cx + Math.sin(turn) * reach, cy - Math.cos(turn) * reach);
    }
    ctx.closePath();
    ctx.clip();
    k.paint.image(ctx, UTF8ToString(file), 0, 0, 1, 1, x, y, w, h, r, g, b, a);
    ctx.restore();
});
// A plain panel with a frame, turned about (px, py): a soft shadow `reach` pixels from the panel, most of it
// below, the border inside the rectangle, the fill inside the border; corners rounded by `radius`.
EM_JS(void, kestrel_canvas_panel, (float x, float y, float w, float h, float angle, float px, float py,
                                   float radius, float border, float reach, float shadowAlpha, float r, float g,
                                   float b, float a, float br, float bg, float bb, float ba), {
    const k = Module.kestrel;
    const ctx = k.ctx, paint = k.paint;
    ctx.save();
    ctx.translate(px, py);
    ctx.rotate(angle);
    ctx.translate(-px, -py);
    if (reach > 0 && shadowAlpha > 0) {
        const drop = reach * 0.45, spread = reach - drop, top = y + drop;
        ctx.fillStyle = k.rgba(0, 0, 0, shadowAlpha);
        ctx.beginPath();
        paint.rounded(ctx, x, top, w, h, radius);
        ctx.fill();
        // The fade from the shadow's edge out to clear, in thin bands.
        const steps = Math.min(16, Math.max(1, Math.ceil(spread)));
        for (let i = 0; i < steps; ++i) {
            ctx.fillStyle = k.rgba(0, 0, 0, shadowAlpha * (1 - (i + 0.5) / steps));
            paint.band(ctx, x, top, w, h, radius, spread * i / steps, spread * (i + 1) / steps);
        }
    }
    if (border > 0) {
        ctx.fillStyle = k.rgba(br, bg, bb, ba);
        paint.band(ctx, x + border, y + border, w - 2 * border, h - 2 * border, Math.max(0, radius - border), 0,
                   border);
    }
    ctx.fillStyle = k.rgba(r, g, b, a);
    ctx.beginPath();
    paint.rounded(ctx, x + border, y + border, w - 2 * border, h - 2 * border, Math.max(0, radius - border));
    ctx.fill();
    ctx.restore();
});
// Triangles of a ribbon: `xy` pairs, `rgba` per vertex (the colour of each triangle's first vertex). The
// triangles of one colour are filled as one shape, all wound the same way, so no seam shows between two
// that share an edge.
EM_JS(void, kestrel_canvas_triangles, (const float* xy, const float* rgba, const unsigned* indices, int count), {
    const ctx = Module.kestrel.ctx;
    const p = HEAPF32.subarray(xy >> 2, (xy >> 2) + 0x7fffffff);
    const c = HEAPF32.subarray(rgba >> 2, (rgba >> 2) + 0x7fffffff);
    const idx = HEAPU32.subarray(indices >> 2, (indices >> 2) + count);
    let style = null;
    for (let i = 0; i + 2 < count; i += 3) {
        const a = idx[i];
        let b = idx[i + 1], d = idx[i + 2];
        const colour = Module.kestrel.rgba(c[a * 4], c[a * 4 + 1], c[a * 4 + 2], c[a * 4 + 3]);
        if (colour !== style) {
            if (style !== null) ctx.fill();
            ctx.fillStyle = style = colour;
            ctx.beginPath();
        }
        const turn = (p[b * 2] - p[a * 2]) * (p[d * 2 + 1] - p[a * 2 + 1]) -
                     (p[b * 2 + 1] - p[a * 2 + 1]) * (p[d * 2] - p[a * 2]);
        if (turn < 0) [b, d] = [d, b];
        ctx.moveTo(p[a * 2], p[a * 2 + 1]);
        ctx.lineTo(p[b * 2], p[b * 2 + 1]);
        ctx.lineTo(p[d * 2], p[d * 2 + 1]);
        ctx.closePath();
    }
    if (style !== null) ctx.fill();
});
// A soft round dot (an explosion's particle) or a soft ring (the collision halo), as the desktop's.
EM_JS(void, kestrel_canvas_disc, (float x, float y, float radius, float r, float g, float b, float a, int ring), {
    const dot = d => (d >= 1 ? 0 : (1 - d * d) * (1 - d * d));
    const halo = d => Math.exp(-((d - 0.78) / 0.2) * ((d - 0.78) / 0.2) * 2.5);
    Module.kestrel.paint.shaded(x, y, radius, r, g, b, a, ring ? halo : dot);
});
// A text in the box (x, y, w, h); `align` 0..8 in the order TopLeft, Top, ..., BottomRight. A turned text is
// turned about (px, py) and centred in its box.
EM_JS(void, kestrel_canvas_text, (const char* text, float x, float y, float w, float h, float size, int align,
                                  int bold, float r, float g, float b, float a, float angle, float px, float py), {
    const ctx = Module.kestrel.ctx;
    if (angle !== 0) align = 4;
    const column = align % 3, row = Math.floor(align / 3);
    ctx.save();
    ctx.translate(px, py);
    ctx.rotate(angle);
    ctx.translate(-px, -py);
    ctx.font = (bold ? "bold " : "") + size + "px \"DejaVu Sans\", Verdana, sans-serif";
    ctx.fillStyle = Module.kestrel.rgba(r, g, b, a);
    ctx.textAlign = ["left", "center", "right"][column];
    ctx.textBaseline = "alphabetic";
    // Words wrap at the box's width, as the desktop's texts do.
    const lines = [];
    for (const paragraph of UTF8ToString(text).split("\n")) {
        let line = "";
        for (const word of paragraph.split(" ")) {
            const tried = line ? line + " " + word : word;
            if (line && ctx.measureText(tried).width > w) {
                lines.push(line);
                line = word;
            } else {
                line = tried;
            }
        }
        lines.push(line);
    }
    // Laid out as the desktop's: lines a font's height apart (its ascent and descent), the block placed in
    // the box by the alignment's row.
    const metrics = ctx.measureText("Hg");
    const ascent = metrics.fontBoundingBoxAscent || size * 0.928;
    const lineHeight = ascent + (metrics.fontBoundingBoxDescent || size * 0.236);
    const block = lines.length * lineHeight;
    const top = row === 0 ? y : row === 1 ? y + (h - block) / 2 : y + h - block;
    const left = column === 0 ? x : column === 1 ? x + w / 2 : x + w;
    lines.forEach((line, i) => ctx.fillText(line, left, top + ascent + i * lineHeight));
    ctx.restore();
});
// clang-format on

namespace web {

namespace {

using engine::Color;
using engine::UiBox;
using engine::Vec3;

constexpr Color kDefaultGround{0.36f, 0.58f, 0.32f, 1.0f};
constexpr Color kHaloColor{1.0f, 0.16f, 0.12f, 1.0f};
constexpr float kHaloScale = 1.7f;
constexpr float kPressedShade = 0.8f;
// A framed panel's shadow: how dark it is under the panel.
constexpr float kShadowAlpha = 0.45f;

template <class F>
void forEachActive(const engine::GameObject& object, F&& f) {
    if (!object.activeSelf() || object.isDestroyRequested()) return;
    f(object);
    for (const auto& child : object.children()) forEachActive(*child, f);
}

Color shaded(const Color& c, bool pressed) {
    return pressed ? Color{c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a} : c;
}

bool isBold(std::string_view font) {
    return font.find("Bold") != std::string_view::npos;
}

}  // namespace

CanvasRenderer::CanvasRenderer(engine::Resources& resources) : resources_(resources) {
    kestrel_canvas_install();
}

const std::string& CanvasRenderer::pictureFile(std::string_view path) {
    auto found = files_.find(std::string(path));
    if (found != files_.end()) return found->second;
    auto file = resources_.resolveFile(path, engine::Resources::kPictureExtensions);
    return files_[std::string(path)] = file ? file->string() : std::string();
}

Vec3 CanvasRenderer::toPage(const Vec3& world) const {
    engine::Vec4 clip = viewProjection_ * engine::Vec4{world.x, world.y, world.z, 1.0f};
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1.0f) * 0.5f * width_, height_ - (clip.y / w + 1.0f) * 0.5f * height_, clip.w};
}

void CanvasRenderer::render(engine::Engine& engine) {
    width_ = engine.screenWidth();
    height_ = engine.screenHeight();
    kestrel_canvas_begin(width_, height_);

    const std::string& sky = engine.sky();
    Color base = kDefaultGround;
    if (auto* cam = engine::Camera::main(); cam && sky.empty()) base = cam->background;
    if (auto c = frontend::parseHexColor(sky)) base = *c;
    kestrel_canvas_rect(0, 0, width_, height_, 0, 0, 0, base.r, base.g, base.b, 1.0f);
    if (!sky.empty() && sky[0] != '#') {
        const std::string& file = pictureFile(sky);
        if (!file.empty())
            kestrel_canvas_picture(file.c_str(), 0, 0, width_, height_, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1);
    }
    drawWorld(engine);
    for (const engine::UiDrawItem& item : engine::collectDrawItems(engine)) drawUiItem(item);
    if (overlay_) overlay_(*this, engine);
}

// ---- drawing helpers, in engine screen pixels ----

void CanvasRenderer::fillRect(const UiBox& box, const Color& color) {
    if (color.a <= 0 || box.width() <= 0 || box.height() <= 0) return;
    kestrel_canvas_rect(box.min.x, height_ - box.max.y, box.width(), box.height(), 0, 0, 0, color.r, color.g, color.b,
                        color.a);
}

void CanvasRenderer::drawPicture(std::string_view path, const UiBox& box, const Color& color) {
    if (color.a <= 0 || box.width() <= 0 || box.height() <= 0) return;
    const std::string& file = path.empty() ? std::string() : pictureFile(path);
    kestrel_canvas_picture(file.c_str(), box.min.x, height_ - box.max.y, box.width(), box.height(), 0, 0, 0, 0, 0, 1, 1,
                           0, color.r, color.g, color.b, color.a);
}

void CanvasRenderer::drawPictureRadial(std::string_view path, const UiBox& box, float fill, const Color& color) {
    if (color.a <= 0 || box.width() <= 0 || box.height() <= 0) return;
    const std::string& file = path.empty() ? std::string() : pictureFile(path);
    kestrel_canvas_radial(file.c_str(), box.min.x, height_ - box.max.y, box.width(), box.height(), fill, color.r,
                          color.g, color.b, color.a);
}

void CanvasRenderer::drawText(std::string_view utf8, const UiBox& box, float pixelSize, const Color& color,
                              engine::UiText::Alignment alignment, std::string_view font) {
    if (utf8.empty() || color.a <= 0 || !(pixelSize >= 1.0f)) return;
    const std::string text(utf8);
    kestrel_canvas_text(text.c_str(), box.min.x, height_ - box.max.y, box.width(), box.height(), pixelSize,
                        static_cast<int>(alignment), isBold(font) ? 1 : 0, color.r, color.g, color.b, color.a, 0, 0, 0);
}

void CanvasRenderer::drawWorld(engine::Engine& engine) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    viewProjection_ = cam->viewProjection(width_, height_);

    enum class Kind { Picture, Path, Explosion, Halo };
    struct Item {
        int order;
        Kind kind;
        frontend::WorldPicture picture;
        const engine::PathLine* path = nullptr;
        const engine::ParticleEffect* explosion = nullptr;
    };
    std::vector<Item> items;
    std::vector<frontend::CollisionWarning::Plane> planes;
    std::vector<std::size_t> planeItems;
    auto visit = [&](const engine::GameObject& object) {
        if (auto picture = frontend::pictureFor(object)) {
            if (picture->airplane) {
                planes.push_back({object.objectId(), picture->center, frontend::touchRadius(object)});
                planeItems.push_back(items.size());
            }
            const int order = picture->order;
            items.push_back({order, Kind::Picture, std::move(*picture)});
        }
        for (const auto& c : object.components()) {
            if (!c->isActiveAndEnabled() || c->isDestroyRequested()) continue;
            if (auto* line = dynamic_cast<const engine::PathLine*>(c.get()); line && !line->mesh().empty())
                items.push_back({frontend::order::kPath, Kind::Path, {}, line});
            else if (auto* fx = dynamic_cast<const engine::ParticleEffect*>(c.get()); fx && fx->isPlaying())
                items.push_back({frontend::order::kExplosion, Kind::Explosion, {}, nullptr, fx});
        }
    };
    for (engine::Scene* scene : {engine.activeScene(), engine.persistentScene()})
        if (scene)
            for (const auto& root : scene->roots()) forEachActive(*root, visit);

    warning_.update(planes, engine.time().deltaTime);
    for (std::size_t i = 0; i < planes.size(); ++i) {
        if (!warning_.isWarned(planes[i].id)) continue;
        Item halo{frontend::order::kHalo, Kind::Halo, items[planeItems[i]].picture};
        items.push_back(std::move(halo));
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });

    const Vec3 camRight = cam->transform().right();
    const float throb = 0.7f + 0.3f * std::sin(static_cast<float>(engine.time().realtimeSinceStartup) * 9.0f);
    std::vector<float> xy;
    std::vector<float> rgba;
    for (const Item& item : items) {
        switch (item.kind) {
            case Kind::Picture: {
                const frontend::WorldPicture& p = item.picture;
                const Vec3 c = toPage(p.center);
                if (c.z <= 0) break;
                const Vec3 r = toPage(p.center + p.right * (p.size.x * 0.5f));
                const Vec3 u = toPage(p.center + p.forward * (p.size.y * 0.5f));
                const float hw = std::hypot(r.x - c.x, r.y - c.y), hh = std::hypot(u.x - c.x, u.y - c.y);
                if (hw < 0.25f || hh < 0.25f || p.color.a <= 0) break;
                // The picture's top is the object's forward: it turns with the right vector on the page.
                const float angle = std::atan2(r.y - c.y, r.x - c.x);
                const float upX = -std::sin(angle), upY = std::cos(angle);  // the page's "down" after turning
                const bool mirrored = upX * (c.x - u.x) + upY * (c.y - u.y) < 0;
                const std::string& file = p.sprite.empty() ? std::string() : pictureFile(p.sprite);
                kestrel_canvas_picture(file.c_str(), c.x - hw, c.y - hh, hw * 2, hh * 2, angle, c.x, c.y, 0, 0, 1, 1,
                                       mirrored ? 1 : 0, p.color.r, p.color.g, p.color.b, p.color.a);
                break;
            }
            case Kind::Halo: {
                const frontend::WorldPicture& p = item.picture;
                const Vec3 c = toPage(p.center);
                const Vec3 r = toPage(p.center + p.right * (std::max(p.size.x, p.size.y) * 0.5f * kHaloScale));
                if (c.z <= 0) break;
                kestrel_canvas_disc(c.x, c.y, std::hypot(r.x - c.x, r.y - c.y), kHaloColor.r, kHaloColor.g,
                                    kHaloColor.b, kHaloColor.a * throb, 1);
                break;
            }
            case Kind::Path: {
                const auto& mesh = item.path->mesh();
                xy.clear();
                rgba.clear();
                for (const engine::LineVertex& v : mesh.vertices()) {
                    const Vec3 s = toPage(v.position);
                    xy.insert(xy.end(), {s.x, s.y});
                    rgba.insert(rgba.end(), {v.color.r, v.color.g, v.color.b, v.color.a});
                }
                const std::vector<unsigned> indices(mesh.indices().begin(), mesh.indices().end());
                kestrel_canvas_triangles(xy.data(), rgba.data(), indices.data(), static_cast<int>(indices.size()));
                break;
            }
            case Kind::Explosion:
                for (const auto& particle : item.explosion->particles()) {
                    const Vec3 c = toPage(particle.position);
                    if (c.z <= 0) continue;
                    const Vec3 edge = toPage(particle.position + camRight * (particle.size * 0.5f));
                    const Color color = item.explosion->colorAt(particle);
                    if (color.a <= 0) continue;
                    kestrel_canvas_disc(c.x, c.y, std::max(1.0f, std::hypot(edge.x - c.x, edge.y - c.y)), color.r,
                                        color.g, color.b, color.a, 0);
                }
                break;
        }
    }
}

void CanvasRenderer::drawUiItem(const engine::UiDrawItem& item) {
    Color color = item.color;
    color.a = item.alpha;
    color = shaded(color, item.pressed);
    if (color.a <= 0) return;
    UiBox box = item.rect;
    if (box.width() <= 0 || box.height() <= 0) return;
    // Engine: counter-clockwise with y up; the page: clockwise with y down.
    const float angle = std::fabs(item.rotationDegrees) < 0.01f ? 0.0f : -item.rotationDegrees * engine::kDeg2Rad;
    const float px = item.pivot.x, py = height_ - item.pivot.y;

    if (item.kind == engine::UiDrawItem::Kind::Text) {
        const engine::UiText& t = *item.text;
        const float size = t.fontSize * item.pixelScale.y;
        if (t.text.empty() || !(size >= 1.0f)) return;
        kestrel_canvas_text(t.text.c_str(), box.min.x, height_ - box.max.y, box.width(), box.height(), size,
                            static_cast<int>(t.alignment), isBold(t.font) ? 1 : 0, color.r, color.g, color.b, color.a,
                            angle, px, py);
        return;
    }
    std::string sprite;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // the part of the picture shown, y down
    if (item.kind == engine::UiDrawItem::Kind::RawImage) {
        const engine::UiRawImage& raw = *item.rawImage;
        const engine::Vec4 uv = raw.uvRect;
        if (uv.z <= 0 || uv.w <= 0) return;
        sprite = raw.texture;
        u0 = uv.x, u1 = uv.x + uv.z;
        v0 = 1.0f - (uv.y + uv.w), v1 = 1.0f - uv.y;
    } else {
        const engine::UiImage& image = *item.image;
        const bool framed = image.cornerRadius > 0 || image.borderWidth > 0 || image.shadowSize > 0;
        if (framed && image.sprite.empty() && image.fillMethod == engine::UiImage::FillMethod::None) {
            drawFramedPanel(item, color, angle, px, py);
            return;
        }
        sprite = image.sprite;
        const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        switch (image.fillMethod) {
            case engine::UiImage::FillMethod::None:
                break;
            case engine::UiImage::FillMethod::Radial:
                // As on the desktop, the sweep is not turned with the element.
                drawPictureRadial(sprite, box, fill, color);
                return;
            case engine::UiImage::FillMethod::Horizontal:
                box.max.x = box.min.x + box.width() * fill;
                u1 = fill;
                break;
            case engine::UiImage::FillMethod::Vertical:
                box.max.y = box.min.y + box.height() * fill;
                v0 = 1.0f - fill;
                break;
        }
        if (box.width() <= 0 || box.height() <= 0) return;
    }
    const float x = box.min.x, y = height_ - box.max.y;
    const std::string& file = sprite.empty() ? std::string() : pictureFile(sprite);
    if (file.empty()) {
        kestrel_canvas_rect(x, y, box.width(), box.height(), angle, px, py, color.r, color.g, color.b, color.a);
        return;
    }
    kestrel_canvas_picture(file.c_str(), x, y, box.width(), box.height(), angle, px, py, u0, v0, u1 - u0, v1 - v0, 0,
                           color.r, color.g, color.b, color.a);
}

void CanvasRenderer::drawFramedPanel(const engine::UiDrawItem& item, const Color& fill, float angle, float px,
                                     float py) {
    const engine::UiImage& image = *item.image;
    // item.alpha carries the colour's own alpha; the border and the shadow take only the groups' and the
    // fade's share of it.
    const float shared = image.color.a > 0 ? std::clamp(item.alpha / image.color.a, 0.0f, 1.0f) : 0.0f;
    const float scale = std::min(item.pixelScale.x, item.pixelScale.y);
    const UiBox& r = item.rect;
    const float shortest = std::min(r.width(), r.height()) * 0.5f;
    const float radius = std::clamp(image.cornerRadius * scale, 0.0f, shortest);
    const float border = std::clamp(image.borderWidth * scale, 0.0f, shortest);
    const float reach = std::max(0.0f, image.shadowSize * scale);
    const Color edge = shaded(
        {image.borderColor.r, image.borderColor.g, image.borderColor.b, image.borderColor.a * shared}, item.pressed);
    kestrel_canvas_panel(r.min.x, height_ - r.max.y, r.width(), r.height(), angle, px, py, radius, border, reach,
                         kShadowAlpha * shared, fill.r, fill.g, fill.b, fill.a, edge.r, edge.g, edge.b, edge.a);
}

}  // namespace web
