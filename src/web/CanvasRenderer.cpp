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
#include "frontend/WorldPictures.h"

// The page's side: one 2D context, pictures cached by file, drawn in game-area pixels (y down).
// clang-format off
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
// top to bottom. Until the browser has decoded it, a plain rectangle of its colour stands in when `fallback`.
EM_JS(void, kestrel_canvas_picture, (const char* file, float x, float y, float w, float h, float angle, float px,
                                     float py, float sx, float sy, float sw, float sh, int mirror, float alpha,
                                     int fallback, float r, float g, float b), {
    const k = Module.kestrel;
    const name = UTF8ToString(file);
    let picture = k.pictures.get(name);
    if (picture === undefined) {
        picture = new Image();
        picture.decoding = "async";
        const bytes = FS.readFile(name);
        const type = name.endsWith(".svg") ? "image/svg+xml" : "image/png";
        picture.src = URL.createObjectURL(new Blob([bytes], {type: type}));
        k.pictures.set(name, picture);
    }
    const ctx = k.ctx;
    ctx.save();
    ctx.translate(px, py);
    ctx.rotate(angle);
    ctx.translate(-px, -py);
    ctx.globalAlpha = alpha;
    if (picture.complete && picture.naturalWidth > 0) {
        if (mirror) {
            ctx.translate(0, 2 * y + h);
            ctx.scale(1, -1);
        }
        const iw = picture.naturalWidth, ih = picture.naturalHeight;
        ctx.drawImage(picture, sx * iw, sy * ih, Math.max(1e-3, sw * iw), Math.max(1e-3, sh * ih), x, y, w, h);
    } else if (fallback) {
        ctx.fillStyle = Module.kestrel.rgba(r, g, b, 1);
        ctx.fillRect(x, y, w, h);
    }
    ctx.restore();
});
// Triangles of a ribbon: `xy` pairs, `rgba` per vertex (the colour of each triangle's first vertex).
EM_JS(void, kestrel_canvas_triangles, (const float* xy, const float* rgba, const unsigned* indices, int count), {
    const ctx = Module.kestrel.ctx;
    const p = HEAPF32.subarray(xy >> 2, (xy >> 2) + 0x7fffffff);
    const c = HEAPF32.subarray(rgba >> 2, (rgba >> 2) + 0x7fffffff);
    const idx = HEAPU32.subarray(indices >> 2, (indices >> 2) + count);
    for (let i = 0; i + 2 < count; i += 3) {
        const a = idx[i], b = idx[i + 1], d = idx[i + 2];
        ctx.fillStyle = Module.kestrel.rgba(c[a * 4], c[a * 4 + 1], c[a * 4 + 2], c[a * 4 + 3]);
        ctx.beginPath();
        ctx.moveTo(p[a * 2], p[a * 2 + 1]);
        ctx.lineTo(p[b * 2], p[b * 2 + 1]);
        ctx.lineTo(p[d * 2], p[d * 2 + 1]);
        ctx.closePath();
        ctx.fill();
    }
});
EM_JS(void, kestrel_canvas_disc, (float x, float y, float radius, float r, float g, float b, float a, int ring), {
    const ctx = Module.kestrel.ctx;
    ctx.beginPath();
    ctx.arc(x, y, radius, 0, 2 * Math.PI);
    if (ring) {
        ctx.strokeStyle = Module.kestrel.rgba(r, g, b, a);
        ctx.lineWidth = Math.max(2, radius * 0.12);
        ctx.stroke();
    } else {
        const glow = ctx.createRadialGradient(x, y, 0, x, y, radius);
        glow.addColorStop(0, Module.kestrel.rgba(r, g, b, a));
        glow.addColorStop(1, Module.kestrel.rgba(r, g, b, 0));
        ctx.fillStyle = glow;
        ctx.fill();
    }
});
// A text in the box (x, y, w, h); `align` 0..8 in the order TopLeft, Top, ..., BottomRight.
EM_JS(void, kestrel_canvas_text, (const char* text, float x, float y, float w, float h, float size, int align,
                                  int bold, float r, float g, float b, float a), {
    const ctx = Module.kestrel.ctx;
    const column = align % 3, row = Math.floor(align / 3);
    ctx.save();
    ctx.font = (bold ? "bold " : "") + size + "px \"DejaVu Sans\", Verdana, sans-serif";
    ctx.fillStyle = Module.kestrel.rgba(r, g, b, a);
    ctx.textAlign = ["left", "center", "right"][column];
    ctx.textBaseline = ["top", "middle", "bottom"][row];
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
    const lineHeight = size * 1.15;
    const top = row === 0 ? y : row === 1 ? y + h / 2 - (lines.length - 1) * lineHeight / 2
                                          : y + h - (lines.length - 1) * lineHeight;
    const left = column === 0 ? x : column === 1 ? x + w / 2 : x + w;
    lines.forEach((line, i) => ctx.fillText(line, left, top + i * lineHeight, Math.max(1, w)));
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

template <class F>
void forEachActive(const engine::GameObject& object, F&& f) {
    if (!object.activeSelf() || object.isDestroyRequested()) return;
    f(object);
    for (const auto& child : object.children()) forEachActive(*child, f);
}

}  // namespace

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
    if (!sky.empty() && sky[0] == '#') base = kDefaultGround;
    kestrel_canvas_rect(0, 0, width_, height_, 0, 0, 0, base.r, base.g, base.b, 1.0f);
    if (!sky.empty() && sky[0] != '#') {
        const std::string& file = pictureFile(sky);
        if (!file.empty())
            kestrel_canvas_picture(file.c_str(), 0, 0, width_, height_, 0, 0, 0, 0, 0, 1, 1, 0, 1.0f, 0, 0, 0, 0);
    }
    drawWorld(engine);
    for (const engine::UiDrawItem& item : engine::collectDrawItems(engine)) drawUiItem(item);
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
                if (file.empty()) {
                    kestrel_canvas_rect(c.x - hw, c.y - hh, hw * 2, hh * 2, angle, c.x, c.y, p.color.r, p.color.g,
                                        p.color.b, p.color.a);
                } else {
                    kestrel_canvas_picture(file.c_str(), c.x - hw, c.y - hh, hw * 2, hh * 2, angle, c.x, c.y, 0, 0, 1,
                                           1, mirrored ? 1 : 0, p.color.a, 0, 0, 0, 0);
                }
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
    if (item.pressed) color = {color.r * kPressedShade, color.g * kPressedShade, color.b * kPressedShade, color.a};
    if (color.a <= 0) return;
    UiBox box = item.rect;
    if (box.width() <= 0 || box.height() <= 0) return;
    // Engine: counter-clockwise with y up; the page: clockwise with y down.
    const float angle = -item.rotationDegrees * engine::kDeg2Rad;
    const float px = item.pivot.x, py = height_ - item.pivot.y;

    if (item.kind == engine::UiDrawItem::Kind::Text) {
        const engine::UiText& t = *item.text;
        const bool bold = t.font.find("Bold") != std::string::npos;
        kestrel_canvas_text(t.text.c_str(), box.min.x, height_ - box.max.y, box.width(), box.height(),
                            t.fontSize * item.pixelScale.y, static_cast<int>(t.alignment), bold ? 1 : 0, color.r,
                            color.g, color.b, color.a);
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
        sprite = image.sprite;
        const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        switch (image.fillMethod) {
            case engine::UiImage::FillMethod::None:
            case engine::UiImage::FillMethod::Radial:  // drawn whole: the countdown's number says the rest
                break;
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
                           color.a, 0, color.r, color.g, color.b);
}

}  // namespace web
