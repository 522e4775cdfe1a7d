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

// The page's side: one 2D context, pictures cached by file, drawn in game-area pixels (y down). Every
// call sets the state it draws with (transform, alpha, fill), so none saves and restores it.
// clang-format off
EM_JS(void, kestrel_canvas_install, (), {
    const k = Module.kestrel;
    k.main = k.ctx;
    // Everything a frame looks up is found by number (a picture by its file's number, a raster by its
    // size and colour, a colour's CSS text by its channels): a frame builds no strings and no arrays, so
    // the page's heap stays still while the game plays.
    const paint = k.paint = {pictures: k.pictures, names: [""], kept: [], rasterCount: 0, rasterPixels: 0,
                             sprites: new Map(), texts: new Map(), colours: new Map(), missing: false, resets: -1};
    // What each frame made anew and drew (for the frame benchmark): rasters, dot sprites, still layers,
    // text layouts, dots drawn, pictures drawn; the last frames' counts in `log`, each after its drawing
    // time and before its whole time when the frame benchmark measured it (else 0).
    paint.stats = new Float64Array(6);
    paint.log = new Float64Array(512 * 8);
    paint.logged = 0;
    // The CSS colour rgba(r, g, b, a) of channels 0..1, the same text as k.rgba's, kept.
    paint.colour = (r, g, b, a) => {
        const R = Math.round(r * 255), G = Math.round(g * 255), B = Math.round(b * 255);
        if (!(R >= 0 && R <= 255 && G >= 0 && G <= 255 && B >= 0 && B <= 255)) return k.rgba(r, g, b, a);
        const rgb = (R << 16) | (G << 8) | B;
        let byAlpha = paint.colours.get(rgb);
        if (byAlpha === undefined) {
            if (paint.colours.size >= 4096) paint.colours.clear();
            paint.colours.set(rgb, (byAlpha = new Map()));
        }
        const alpha = Math.round(a * 65536);
        let css = byAlpha.get(alpha);
        if (css === undefined) {
            if (byAlpha.size >= 256) byAlpha.clear();
            byAlpha.set(alpha, (css = k.rgba(r, g, b, a)));
        }
        return css;
    };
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
    // A surface to draw into, and what is drawn on it made a picture of its own: an ImageBitmap where the
    // browser has OffscreenCanvas (the page's canvas copies one without taking a snapshot of a canvas at
    // every draw), else the canvas itself.
    paint.surface = (w, h) => {
        if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(w, h);
        const canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = h;
        return canvas;
    };
    paint.freeze = surface => (surface.transferToImageBitmap ? surface.transferToImageBitmap() : surface);
    // A surface of this size for the use `name` (a still layer, a sprite being made), kept for the next
    // time: a new surface of a screen's size costs about as much as what is drawn on it. Only where a
    // surface is frozen into a picture of its own (which leaves the surface clear); else a new one.
    paint.surfaces = new Map();
    paint.reuse = (name, w, h) => {
        const kept = paint.surfaces.get(name);
        if (kept && kept.width === w && kept.height === h) return kept;
        const surface = paint.surface(w, h);
        if (surface.transferToImageBitmap) paint.surfaces.set(name, surface);
        return surface;
    };
    paint.drop = picture => {
        if (picture && picture.close) picture.close();
    };
    paint.forget = map => {
        for (const picture of map.values()) paint.drop(picture);
        map.clear();
    };
    // A picture's kept rasters (by its file's number): the full-size ones by side, the shown ones by size,
    // and the tinted ones by colour, then size.
    paint.keptOf = id => paint.kept[id] || (paint.kept[id] = {masters: new Map(), plain: new Map(), tinted: new Map()});
    paint.forgetRasters = () => {
        for (const kept of paint.kept) {
            if (!kept) continue;
            paint.forget(kept.masters);
            paint.forget(kept.plain);
            for (const sized of kept.tinted.values()) paint.forget(sized);
            kept.tinted.clear();
        }
        paint.rasterCount = 0;
        paint.rasterPixels = 0;
    };
    // The picture drawn once at about the size (w x h device pixels) it is shown, multiplied by a colour
    // (a pressed button's shade, a tinted sprite) as the desktop's texture colour does, then kept: the
    // browser rasterises an SVG each time it is drawn, a kept picture is only copied. Sizes go up to a
    // multiple of 4 pixels, so a picture that grows or shrinks is not drawn anew every frame; and such
    // sizes are made smaller from the picture rasterised once at the power of two above (an SVG drawn at
    // a new size is the slow part). Past 1024 pixels the side goes up to a multiple of 256 instead: the
    // power of two above a whole screen's sky would hold up to four times its pixels.
    paint.master = (picture, id, w, h) => {
        const longest = Math.max(w, h, 1);
        const side = Math.min(4096, Math.max(64, longest > 1024 ? Math.ceil(longest / 256) * 256
                                                                : 2 ** Math.ceil(Math.log2(longest))));
        const masters = paint.keptOf(id).masters;
        let kept = masters.get(side);
        // A picture that shrinks (an airplane landing) is made smaller from the larger raster it has, up to
        // four times its size: the picture drawn anew at each smaller power of two is the slow part.
        for (let larger = 2 * side; kept === undefined && side <= 1024 && larger <= 4 * side; larger *= 2)
            kept = masters.get(larger);
        if (kept === undefined) {
            const f = side / Math.max(w, h, 1), mw = Math.max(1, Math.ceil(w * f)), mh = Math.max(1, Math.ceil(h * f));
            const surface = paint.surface(mw, mh);
            surface.getContext("2d").drawImage(picture, 0, 0, mw, mh);
            kept = paint.freeze(surface);
            masters.set(side, kept);
            paint.rasterCount++;
            paint.rasterPixels += mw * mh;
            paint.stats[0]++;
        }
        return kept;
    };
    paint.raster = (picture, id, w, h, r, g, b) => {
        const step = v => Math.min(4096, Math.max(4, Math.ceil(v / 4) * 4));
        const tw = step(w), th = step(h);
        const tinted = r < 0.999 || g < 0.999 || b < 0.999;
        const size = (tw / 4) * 1025 + th / 4;
        let sized = paint.keptOf(id).plain;
        if (tinted) {
            const level = v => Math.min(255, Math.max(0, Math.round(v * 255)));
            const rgb = (level(r) << 16) | (level(g) << 8) | level(b);
            const tints = paint.keptOf(id).tinted;
            sized = tints.get(rgb);
            if (sized === undefined) tints.set(rgb, (sized = new Map()));
        }
        let kept = sized.get(size);
        if (kept === undefined) {
            if (paint.rasterCount >= 512 || paint.rasterPixels > 24e6) {
                paint.forgetRasters();
                return paint.raster(picture, id, w, h, r, g, b);
            }
            const master = paint.master(picture, id, tw, th);
            const surface = paint.surface(tw, th);
            const t = surface.getContext("2d");
            t.imageSmoothingQuality = "high";
            t.drawImage(master, 0, 0, tw, th);
            if (tinted) {
                t.globalCompositeOperation = "multiply";
                t.fillStyle = k.rgba(r, g, b, 1);
                t.fillRect(0, 0, tw, th);
                t.globalCompositeOperation = "destination-in";
                t.drawImage(master, 0, 0, tw, th);
            }
            kept = paint.freeze(surface);
            sized.set(size, kept);
            paint.rasterCount++;
            paint.rasterPixels += tw * th;
            paint.stats[0]++;
        }
        return kept;
    };
    // The context's transform: game-area pixels scaled to the canvas (and moved by the layer's margin,
    // k.ox and k.oy), turned by `angle` about (px, py), and, with `mirror`, flipped top to bottom about the
    // middle of the band y..y+h.
    paint.turn = (ctx, angle, px, py, mirror, y, h) => {
        const s = k.scale;
        if (angle === 0 && !mirror) {
            ctx.setTransform(s, 0, 0, s, k.ox, k.oy);
            return;
        }
        const c = Math.cos(angle) * s, n = Math.sin(angle) * s;
        const e = px * s - c * px + n * py + k.ox, f = py * s - n * px - c * py + k.oy;
        if (!mirror) {
            ctx.setTransform(c, n, -n, c, e, f);
            return;
        }
        const m = 2 * y + h;
        ctx.setTransform(c, n, n, -c, e - n * m, f + c * m);
    };
    // The part (sx, sy, sw, sh; 0..1) of picture number `id` over (x, y, w, h), in the colour (r, g, b) at
    // alpha a. No picture (0): the box in the colour. A picture the browser has not decoded yet: nothing,
    // for now.
    paint.image = (ctx, id, sx, sy, sw, sh, x, y, w, h, r, g, b, a) => {
        ctx.globalAlpha = a;
        if (!id) {
            ctx.fillStyle = paint.colour(r, g, b, 1);
            ctx.fillRect(x, y, w, h);
            return;
        }
        const picture = paint.picture(paint.names[id]);
        if (!picture) {
            paint.missing = true;
            return;
        }
        const source = paint.raster(picture, id, (w / Math.max(sw, 1e-3)) * k.scale,
                                    (h / Math.max(sh, 1e-3)) * k.scale, r, g, b);
        const iw = source.width, ih = source.height;
        ctx.drawImage(source, sx * iw, sy * ih, Math.max(1e-3, sw * iw), Math.max(1e-3, sh * ih), x, y, w, h);
        paint.stats[5]++;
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
    // A disc whose alpha follows `alphaAt(distance from the centre, 0..1)` in the colour (r, g, b): the
    // desktop's generated dot and ring, drawn once per colour (to a 32nd of each channel: an explosion's
    // colour runs through a few dozen of them as it fades) into a kept picture `size` pixels across. The
    // disc's shading is drawn once per kind (white); each colour is that shading filled with the colour.
    paint.sprite = (kind, size, r, g, b, alphaAt) => {
        const level = v => Math.round(Math.min(Math.max(v, 0), 1) * 31) / 31;
        const key = (kind === "ring" ? 32768 : 0) + Math.round(level(r) * 31) * 1024 + Math.round(level(g) * 31) * 32 +
                    Math.round(level(b) * 31);
        r = level(r), g = level(g), b = level(b);
        let kept = paint.sprites.get(key);
        if (kept === undefined) {
            if (paint.sprites.size >= 1024) paint.forget(paint.sprites);
            let shading = paint.shadings.get(kind);
            if (shading === undefined) {
                const half = size / 2;
                const surface = paint.surface(size, size);
                const t = surface.getContext("2d");
                const shade = t.createRadialGradient(half, half, 0, half, half, half);
                for (let i = 0; i <= 16; ++i) shade.addColorStop(i / 16, k.rgba(1, 1, 1, alphaAt(i / 16)));
                t.fillStyle = shade;
                t.beginPath();
                t.arc(half, half, half, 0, 2 * Math.PI);
                t.fill();
                paint.shadings.set(kind, (shading = paint.freeze(surface)));
            }
            const surface = paint.reuse(kind, size, size);
            const t = surface.getContext("2d");
            t.globalCompositeOperation = "copy";
            t.drawImage(shading, 0, 0);
            t.globalCompositeOperation = "source-in";
            t.fillStyle = k.rgba(r, g, b, 1);
            t.fillRect(0, 0, size, size);
            kept = paint.freeze(surface);
            paint.sprites.set(key, kept);
            paint.stats[1]++;
        }
        return kept;
    };
    paint.dot = d => (d >= 1 ? 0 : (1 - d * d) * (1 - d * d));
    paint.halo = d => Math.exp(-((d - 0.78) / 0.2) * ((d - 0.78) / 0.2) * 2.5);
    paint.shadings = new Map();
    // The kept layers, each a picture: the sky (the page canvas' size) and the field's still pictures
    // (as much larger as its margin on every side; none when there are none), together the still layer.
    paint.layers = {sky: null, field: null};
    paint.keep = (name, picture) => {
        paint.drop(paint.layers[name]);
        paint.layers[name] = picture;
    };
    paint.margin = 0;
    paint.aligns = ["left", "center", "right"];
    paint.fonts = new Map();
    k.ox = k.oy = 0;
});
// Picture file number `id` is `name` in the packed resources.
EM_JS(void, kestrel_canvas_name, (int id, const char* name), {
    Module.kestrel.paint.names[id] = UTF8ToString(name);
});
// The frame is drawn, in `milliseconds`: what it made and drew goes to the log, the counts start again.
EM_JS(void, kestrel_canvas_end, (double milliseconds), {
    const paint = Module.kestrel.paint, stats = paint.stats, log = paint.log;
    const at = (paint.logged++ % (log.length / 8)) * 8;
    log[at] = milliseconds;
    for (let i = 0; i < 6; ++i) log[at + 1 + i] = stats[i];
    log[at + 7] = 0;
    stats.fill(0);
});
// The frame begins: 1 when the page's canvas was resized (and so cleared) since the last frame.
EM_JS(int, kestrel_canvas_begin, (), {
    const k = Module.kestrel, paint = k.paint;
    k.ctx = k.main;
    k.ox = k.oy = 0;
    k.ctx.globalAlpha = 1;
    const resets = k.resets || 0;
    if (paint.resets === resets) return 0;
    paint.resets = resets;
    return 1;
});
// Drawing goes to a kept layer: the sky (1), or the field's still pictures (2), drawn as in the page's
// canvas moved by `margin` game-area pixels on every side.
EM_JS(void, kestrel_canvas_layer, (int which, float margin), {
    const k = Module.kestrel, paint = k.paint, c = k.main.canvas;
    if (which === 1) {
        paint.drawing = paint.reuse("sky layer", c.width, c.height);
        k.ox = k.oy = 0;
    } else {
        paint.keep("sky", paint.freeze(paint.drawing));
        paint.margin = Math.round(margin * k.scale);
        paint.drawing = paint.reuse("field layer", c.width + 2 * paint.margin, c.height + 2 * paint.margin);
        k.ox = k.oy = paint.margin;
    }
    k.ctx = paint.drawing.getContext("2d");
    if (which === 1) paint.missing = false;
});
// Back on the page's canvas after the layers were drawn (the field's only when it has pictures). 1 when
// every picture of them was drawn (none was still being decoded).
EM_JS(int, kestrel_canvas_layers_done, (int field), {
    const k = Module.kestrel, paint = k.paint;
    k.ox = k.oy = 0;
    k.ctx = k.main;
    if (field) {
        paint.keep("field", paint.freeze(paint.drawing));
    } else {
        paint.keep("sky", paint.freeze(paint.drawing));
        paint.keep("field", null);
    }
    paint.drawing = null;
    paint.stats[2]++;
    return paint.missing ? 0 : 1;
});
// The kept still layer copied onto the page's canvas, the field over the sky: the whole of it (count < 0)
// or the rectangles (x, y, w, h; game-area pixels), widened to whole pixels of the canvas.
EM_JS(void, kestrel_canvas_put_still, (const float* rects, int count), {
    const k = Module.kestrel, ctx = k.main, sky = k.paint.layers.sky, field = k.paint.layers.field, s = k.scale;
    const m = k.paint.margin;
    if (!sky) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    if (count < 0) {
        ctx.drawImage(sky, 0, 0);
        if (field) ctx.drawImage(field, -m, -m);
        return;
    }
    const r = HEAPF32, at = rects >> 2;
    const W = sky.width, H = sky.height;
    for (let i = at; i < at + 4 * count; i += 4) {
        const x0 = Math.max(0, Math.floor(r[i] * s)), y0 = Math.max(0, Math.floor(r[i + 1] * s));
        const x1 = Math.min(W, Math.ceil((r[i] + r[i + 2]) * s));
        const y1 = Math.min(H, Math.ceil((r[i + 1] + r[i + 3]) * s));
        if (x1 <= x0 || y1 <= y0) continue;
        ctx.drawImage(sky, x0, y0, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
        if (field) ctx.drawImage(field, x0 + m, y0 + m, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
    }
});
// The kept layers with the field moved by (dx, dy) game-area pixels (the camera shaking), to the nearest
// pixel of the canvas: the sky where it stands, the field over it.
EM_JS(void, kestrel_canvas_put_moved, (float dx, float dy), {
    const k = Module.kestrel, ctx = k.main, paint = k.paint, s = k.scale;
    if (!paint.layers.sky) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.drawImage(paint.layers.sky, 0, 0);
    if (paint.layers.field)
        ctx.drawImage(paint.layers.field, Math.round(dx * s) - paint.margin, Math.round(dy * s) - paint.margin);
});
EM_JS(void, kestrel_canvas_rect, (float x, float y, float w, float h, float angle, float px, float py, float r,
                                  float g, float b, float a), {
    const k = Module.kestrel, ctx = k.ctx;
    k.paint.turn(ctx, angle, px, py, 0, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = k.paint.colour(r, g, b, a);
    ctx.fillRect(x, y, w, h);
});
// A picture over (x, y, w, h) turned about (px, py); `sx..sh` the part of it shown (0..1); `mirror`: flipped
// top to bottom; (r, g, b) the colour it is multiplied by (and the box's colour when there is no file).
EM_JS(void, kestrel_canvas_picture, (int file, float x, float y, float w, float h, float angle, float px,
                                     float py, float sx, float sy, float sw, float sh, int mirror, float r, float g,
                                     float b, float a), {
    const k = Module.kestrel, ctx = k.ctx;
    k.paint.turn(ctx, angle, px, py, mirror, y, h);
    k.paint.image(ctx, file, sx, sy, sw, sh, x, y, w, h, r, g, b, a);
});
// The part of a picture (or of the box's colour, without a file) swept clockwise from 12 o'clock through
// `fill` of a turn about the box's centre.
EM_JS(void, kestrel_canvas_radial, (int file, float x, float y, float w, float h, float fill, float r,
                                    float g, float b, float a), {
    const k = Module.kestrel;
    const ctx = k.ctx;
    const end = Math.min(Math.max(fill, 0), 1) * 2 * Math.PI;
    if (!(end > 0)) return;
    const cx = x + w / 2, cy = y + h / 2, reach = Math.hypot(w, h);
    ctx.save();
    k.paint.turn(ctx, 0, 0, 0, 0, 0, 0);
    ctx.beginPath();
    ctx.moveTo(cx, cy);
    for (let i = 0; i <= 64; ++i) {
        const turn = end * i / 64;
        ctx.lineTo(cx + Math.sin(turn) * reach, cy - Math.cos(turn) * reach);
    }
    ctx.closePath();
    ctx.clip();
    k.paint.image(ctx, file, 0, 0, 1, 1, x, y, w, h, r, g, b, a);
    ctx.restore();
});
// A plain panel with a frame, turned about (px, py): a soft shadow `reach` pixels from the panel, most of it
// below, the border inside the rectangle, the fill inside the border; corners rounded by `radius`.
EM_JS(void, kestrel_canvas_panel, (float x, float y, float w, float h, float angle, float px, float py,
                                   float radius, float border, float reach, float shadowAlpha, float r, float g,
                                   float b, float a, float br, float bg, float bb, float ba), {
    const k = Module.kestrel;
    const ctx = k.ctx, paint = k.paint;
    paint.turn(ctx, angle, px, py, 0, 0, 0);
    ctx.globalAlpha = 1;
    if (reach > 0 && shadowAlpha > 0) {
        const drop = reach * 0.45, spread = reach - drop, top = y + drop;
        ctx.fillStyle = paint.colour(0, 0, 0, shadowAlpha);
        ctx.beginPath();
        paint.rounded(ctx, x, top, w, h, radius);
        ctx.fill();
        // The fade from the shadow's edge out to clear, in thin bands.
        const steps = Math.min(16, Math.max(1, Math.ceil(spread)));
        for (let i = 0; i < steps; ++i) {
            ctx.fillStyle = paint.colour(0, 0, 0, shadowAlpha * (1 - (i + 0.5) / steps));
            paint.band(ctx, x, top, w, h, radius, spread * i / steps, spread * (i + 1) / steps);
        }
    }
    if (border > 0) {
        ctx.fillStyle = paint.colour(br, bg, bb, ba);
        paint.band(ctx, x + border, y + border, w - 2 * border, h - 2 * border, Math.max(0, radius - border), 0,
                   border);
    }
    ctx.fillStyle = paint.colour(r, g, b, a);
    ctx.beginPath();
    paint.rounded(ctx, x + border, y + border, w - 2 * border, h - 2 * border, Math.max(0, radius - border));
    ctx.fill();
});
// Triangles of a ribbon: `xy` pairs, `rgba` per vertex (the colour of each triangle's first vertex). The
// triangles of one colour are filled as one shape, all wound the same way, so no seam shows between two
// that share an edge.
EM_JS(void, kestrel_canvas_triangles, (const float* xy, const float* rgba, const unsigned* indices, int count), {
    const k = Module.kestrel, ctx = k.ctx;
    k.paint.turn(ctx, 0, 0, 0, 0, 0, 0);
    ctx.globalAlpha = 1;
    const f = HEAPF32, p = xy >> 2, c = rgba >> 2, idx = HEAPU32, at = indices >> 2;
    let style = null, cr = NaN, cg = NaN, cb = NaN, ca = NaN;
    for (let i = at; i + 2 < at + count; i += 3) {
        const a = p + 2 * idx[i], ac = c + 4 * idx[i];
        let b = p + 2 * idx[i + 1], d = p + 2 * idx[i + 2];
        // The colour's text only where it changes (a ribbon is mostly of one colour).
        if (f[ac] !== cr || f[ac + 1] !== cg || f[ac + 2] !== cb || f[ac + 3] !== ca) {
            cr = f[ac], cg = f[ac + 1], cb = f[ac + 2], ca = f[ac + 3];
            const colour = k.paint.colour(cr, cg, cb, ca);
            if (colour !== style) {
                if (style !== null) ctx.fill();
                ctx.fillStyle = style = colour;
                ctx.beginPath();
            }
        }
        const turn = (f[b] - f[a]) * (f[d + 1] - f[a + 1]) - (f[b + 1] - f[a + 1]) * (f[d] - f[a]);
        if (turn < 0) {
            const t = b;
            b = d;
            d = t;
        }
        ctx.moveTo(f[a], f[a + 1]);
        ctx.lineTo(f[b], f[b + 1]);
        ctx.lineTo(f[d], f[d + 1]);
        ctx.closePath();
    }
    if (style !== null) ctx.fill();
});
// Soft round dots (an explosion's particles, all of one colour) or soft rings (the collision halos), as
// the desktop's: `xyr` holds each one's centre and radius. The shading is a kept picture 64 (a dot) or 128
// (the ring) pixels across, scaled to each disc (the shading is smooth, so scaling shows nothing).
EM_JS(void, kestrel_canvas_discs, (const float* xyr, int count, float r, float g, float b, float a, int ring), {
    const k = Module.kestrel, ctx = k.ctx, paint = k.paint;
    const d = HEAPF32, at = xyr >> 2;
    const sprite = ring ? paint.sprite("ring", 128, r, g, b, paint.halo) : paint.sprite("dot", 64, r, g, b, paint.dot);
    // Placed in whole pixels of the canvas: whole numbers go to the canvas as they are, where fractions are
    // made objects for each call (the smoke's hundreds of dots a frame filled the page's heap); a soft dot
    // moved by less than half a pixel looks the same.
    const s = k.scale;
    ctx.setTransform(1, 0, 0, 1, k.ox, k.oy);
    ctx.globalAlpha = a;
    for (let i = at; i < at + 3 * count; i += 3) {
        const side = Math.max(1, Math.round(2 * d[i + 2] * s));
        ctx.drawImage(sprite, Math.round(d[i] * s - side / 2), Math.round(d[i + 1] * s - side / 2), side, side);
    }
    paint.stats[4] += count;
});
// A text in the box (x, y, w, h); `align` 0..8 in the order TopLeft, Top, ..., BottomRight. A turned text is
// turned about (px, py) and centred in its box. `bounds` receives what it covers before the turn (left,
// top, right, bottom).
//
// A text is set in a font of a few sizes and scaled to its own size: a font of a new size is a new font for
// the canvas (parsed, looked up, measured: 4 to 15 ms the first time), and a text that grows and shrinks
// (a counter's pulse) would make one in every frame. Up to 16 pixels of the canvas the font's size is a
// whole pixel; above, one of eight sizes an octave (the text scaled by at most 4.5%, which the eye does
// not tell from its own size: the glyphs are drawn at the size shown). The context's font is set only
// when it changes.
EM_JS(void, kestrel_canvas_text, (const char* text, float x, float y, float w, float h, float size, int align,
                                  int bold, float r, float g, float b, float a, float angle, float px, float py,
                                  float* bounds), {
    const k = Module.kestrel, ctx = k.ctx, paint = k.paint, s = k.scale;
    if (angle !== 0) align = 4;
    const column = align % 3, row = Math.floor(align / 3);
    const pixels = size * s;
    const step = pixels <= 16 ? -Math.max(1, Math.round(pixels)) : Math.round(8 * Math.log2(pixels));
    let set = paint.fonts.get(2 * step + (bold ? 1 : 0));
    if (set === undefined) {
        const drawn = (step < 0 ? -step : 2 ** (step / 8)) / s;
        set = {drawn, font: (bold ? "bold " : "") + drawn + "px \"DejaVu Sans\", Verdana, sans-serif"};
        paint.fonts.set(2 * step + (bold ? 1 : 0), set);
    }
    const {drawn, font} = set, f = size / drawn;
    // Words wrap at the box's width, as the desktop's texts do. A text's lines are measured once for its
    // font and width, then kept (a few hundred of them).
    const source = UTF8ToString(text);
    // (A box that grows and shrinks with its text keeps its width in the text's own pixels, to a
    // float's rounding: that width is taken to a quarter pixel.)
    const wrap = Math.round((w / f) * 4) / 4;
    const key = font + "|" + wrap + "|" + source;
    let layout = paint.texts.get(key);
    if (layout === undefined) {
        // Measured on a context of their own, so the page's keeps its font.
        const measure = paint.measure || (paint.measure = paint.surface(1, 1).getContext("2d"));
        measure.font = font;
        const lines = [];
        let widest = 0;
        for (const paragraph of source.split("\n")) {
            let line = "", lineWidth = 0;
            for (const word of paragraph.split(" ")) {
                const tried = line ? line + " " + word : word;
                const width = measure.measureText(tried).width;
                if (line && width > wrap) {
                    lines.push(line);
                    widest = Math.max(widest, lineWidth);
                    line = word;
                    lineWidth = measure.measureText(word).width;
                } else {
                    line = tried;
                    lineWidth = width;
                }
            }
            lines.push(line);
            widest = Math.max(widest, lineWidth);
        }
        // Laid out as the desktop's: lines a font's height apart (its ascent and descent).
        const metrics = measure.measureText("Hg");
        const ascent = metrics.fontBoundingBoxAscent || drawn * 0.928;
        const lineHeight = ascent + (metrics.fontBoundingBoxDescent || drawn * 0.236);
        if (paint.texts.size >= 512) paint.texts.clear();
        paint.stats[3]++;
        layout = {lines, widest, ascent, lineHeight};
        paint.texts.set(key, layout);
    }
    const {lines, widest, ascent, lineHeight} = layout;
    // Glyphs may reach a little past their advance and the font's box.
    const over = drawn * 0.25;
    // The block placed in the box by the alignment's row.
    const block = lines.length * lineHeight * f;
    const top = row === 0 ? y : row === 1 ? y + (h - block) / 2 : y + h - block;
    const left = column === 0 ? x : column === 1 ? x + w / 2 : x + w;
    const from = left - widest * f * column / 2;
    paint.turn(ctx, angle, px, py, 0, 0, 0);
    if (f !== 1) ctx.transform(f, 0, 0, f, left * (1 - f), top * (1 - f));
    ctx.globalAlpha = 1;
    if (ctx.kestrelFont !== font || ctx.kestrelResets !== k.resets) {
        ctx.font = font;
        ctx.kestrelFont = font;
        ctx.kestrelResets = k.resets;
    }
    ctx.fillStyle = paint.colour(r, g, b, a);
    ctx.textAlign = paint.aligns[column];
    ctx.textBaseline = "alphabetic";
    for (let i = 0; i < lines.length; ++i) ctx.fillText(lines[i], left, top + ascent + i * lineHeight);
    const out = bounds >> 2;
    HEAPF32[out] = from - over * f;
    HEAPF32[out + 1] = top - over * f;
    HEAPF32[out + 2] = from + (widest + over) * f;
    HEAPF32[out + 3] = top + block + over * f;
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

bool sameColor(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Within a 32nd of a pixel: what the page's float arithmetic makes of one place seen from a camera that
// moved.
bool near(float a, float b) {
    return std::fabs(a - b) <= 1.0f / 32.0f;
}

}  // namespace

bool CanvasRenderer::alike(const PlacedPicture& a, const PlacedPicture& b) {
    if (a.visible != b.visible) return false;
    if (!a.visible) return true;
    return a.file == b.file && a.mirrored == b.mirrored && sameColor(a.color, b.color) && near(a.x, b.x) &&
           near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h) && std::fabs(a.angle - b.angle) <= 1e-4f;
}

bool CanvasRenderer::alike(const LayerLook& a, const LayerLook& b) {
    if (a.width != b.width || a.height != b.height || !sameColor(a.base, b.base) || a.sky != b.sky ||
        a.pictures.size() != b.pictures.size())
        return false;
    for (std::size_t i = 0; i < a.pictures.size(); ++i)
        if (!alike(a.pictures[i], b.pictures[i])) return false;
    return true;
}

namespace {}  // namespace

CanvasRenderer::CanvasRenderer(engine::Resources& resources) : resources_(resources) {
    kestrel_canvas_install();
}

const CanvasRenderer::PictureFile& CanvasRenderer::pictureFile(std::string_view path) {
    auto found = files_.find(std::string(path));
    if (found != files_.end()) return found->second;
    auto file = resources_.resolveFile(path, engine::Resources::kPictureExtensions);
    PictureFile& picture = files_[std::string(path)];
    if (file) {
        picture.path = file->string();
        picture.id = ++lastFileId_;
        kestrel_canvas_name(picture.id, picture.path.c_str());
    }
    return picture;
}

Vec3 CanvasRenderer::toPage(const Vec3& world) const {
    engine::Vec4 clip = viewProjection_ * engine::Vec4{world.x, world.y, world.z, 1.0f};
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1.0f) * 0.5f * width_, height_ - (clip.y / w + 1.0f) * 0.5f * height_, clip.w};
}

void CanvasRenderer::markTurned(float x, float y, float w, float h, float angle, float px, float py) {
    if (angle == 0.0f) {
        damage_.add(x, y, x + w, y + h);
        return;
    }
    const float c = std::cos(angle), s = std::sin(angle);
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [cx, cy] : {std::pair{x, y}, std::pair{x + w, y}, std::pair{x, y + h}, std::pair{x + w, y + h}}) {
        const float tx = px + c * (cx - px) - s * (cy - py), ty = py + s * (cx - px) + c * (cy - py);
        x0 = std::min(x0, tx), y0 = std::min(y0, ty), x1 = std::max(x1, tx), y1 = std::max(y1, ty);
    }
    damage_.add(x0, y0, x1, y1);
}

void CanvasRenderer::render(engine::Engine& engine) {
    const double start = emscripten_get_now();
    width_ = engine.screenWidth();
    height_ = engine.screenHeight();
    const bool resized = kestrel_canvas_begin() != 0;
    if (resized) stillValid_ = false;
    collectWorld(engine);
    std::size_t still = 0;
    while (still < items_.size() && isStill(items_[still])) ++still;
    // What the last frame drew over the layer; from here on every draw notes what it covers, so that the
    // next frame puts the still layer back there only.
    std::swap(drawnOver_, damage_);
    still = drawStillLayer(engine, still);
    damage_.reset(static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(height_)));
    if (moved_) damage_.everything();
    moved_ = false;
    drawWorld(engine, still);
    for (const engine::UiDrawItem& item : engine::collectDrawItems(engine)) drawUiItem(item);
    if (overlay_) overlay_(*this, engine);
    lastRender_ = emscripten_get_now() - start;
    kestrel_canvas_end(lastRender_);
}

// ---- the still layer ----

bool CanvasRenderer::isStill(const Item& item) {
    return item.kind == Kind::Picture && !item.picture.airplane && item.order < frontend::order::kPath;
}

CanvasRenderer::PlacedPicture CanvasRenderer::place(const frontend::WorldPicture& p) {
    PlacedPicture out;
    const Vec3 c = toPage(p.center);
    if (c.z <= 0) return out;
    const Vec3 r = toPage(p.center + p.right * (p.size.x * 0.5f));
    const Vec3 u = toPage(p.center + p.forward * (p.size.y * 0.5f));
    const float hw = std::hypot(r.x - c.x, r.y - c.y), hh = std::hypot(u.x - c.x, u.y - c.y);
    if (hw < 0.25f || hh < 0.25f || p.color.a <= 0) return out;
    out.visible = true;
    out.x = c.x - hw, out.y = c.y - hh, out.w = hw * 2, out.h = hh * 2;
    out.px = c.x, out.py = c.y;
    // The picture's top is the object's forward: it turns with the right vector on the page.
    out.angle = std::atan2(r.y - c.y, r.x - c.x);
    const float upX = -std::sin(out.angle), upY = std::cos(out.angle);  // the page's "down" after turning
    out.mirrored = upX * (c.x - u.x) + upY * (c.y - u.y) < 0;
    out.file = p.sprite.empty() ? nullptr : &pictureFile(p.sprite);
    out.color = p.color;
    return out;
}

void CanvasRenderer::drawPlaced(const PlacedPicture& p) {
    kestrel_canvas_picture(p.file ? p.file->id : 0, p.x, p.y, p.w, p.h, p.angle, p.px, p.py, 0, 0, 1, 1,
                           p.mirrored ? 1 : 0, p.color.r, p.color.g, p.color.b, p.color.a);
}

std::size_t CanvasRenderer::drawStillLayer(engine::Engine& engine, std::size_t count) {
    const std::string& sky = engine.sky();
    Color base = kDefaultGround;
    if (auto* cam = engine::Camera::main(); cam && sky.empty()) base = cam->background;
    if (auto c = frontend::parseHexColor(sky)) base = *c;
    const PictureFile* skyFile = !sky.empty() && sky[0] != '#' ? &pictureFile(sky) : nullptr;
    if (skyFile && skyFile->id == 0) skyFile = nullptr;

    // What the layer shows: the field's pictures where they stand from the world's origin on the page
    // (the camera moving the whole field, as its shake does, changes nothing).
    const Vec3 origin = engine::Camera::main() ? toPage(Vec3{0, 0, 0}) : Vec3{0, 0, 1};
    const bool settled = origin.x == lastOrigin_.x && origin.y == lastOrigin_.y;
    lastOrigin_ = origin;
    look_.width = width_;
    look_.height = height_;
    look_.base = base;
    look_.sky = skyFile;
    look_.pictures.clear();
    // A picture that moved, turned, changed or pulsed in the last kRestlessFrames frames (the landing
    // zone's glow) is not still: the layer ends before it, and it is drawn with what moves.
    still_.clear();
    restless_.resize(count, 0);
    lastPictures_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const PlacedPicture p = place(items_[i].picture);
        PlacedPicture seen = p;
        seen.x -= origin.x, seen.y -= origin.y, seen.px -= origin.x, seen.py -= origin.y;
        if (!alike(seen, lastPictures_[i]))
            restless_[i] = kRestlessFrames;
        else if (restless_[i] > 0)
            --restless_[i];
        lastPictures_[i] = seen;
        if (still_.size() == i && restless_[i] == 0) {
            still_.push_back(p);
            look_.pictures.push_back(seen);
        }
    }
    const bool seenBefore = alike(look_, lastLook_);
    std::swap(lastLook_, look_);
    const LayerLook& look = lastLook_;

    const auto drawSky = [&] {
        kestrel_canvas_rect(0, 0, width_, height_, 0, 0, 0, base.r, base.g, base.b, 1.0f);
        if (skyFile) kestrel_canvas_picture(skyFile->id, 0, 0, width_, height_, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1);
    };
    const float dx = origin.x - stillOrigin_.x, dy = origin.y - stillOrigin_.y;
    const bool kept = stillValid_ && alike(look, keptLook_);
    if (kept && (std::fabs(dx) > kStillMargin || std::fabs(dy) > kStillMargin)) {
        // The field shook further than the kept layer reaches: drawn whole in this frame, and the layer
        // kept for when the field comes back (a shake swings about where it rests). All of the page is
        // drawn over.
        drawSky();
        for (const PlacedPicture& p : still_)
            if (p.visible) drawPlaced(p);
        moved_ = true;
        return still_.size();
    }
    if (kept) {
        if (dx != 0.0f || dy != 0.0f) {
            // The field moved as a whole: the sky where it stands, the field's layer moved over it; all of
            // the page is drawn over.
            kestrel_canvas_put_moved(dx, dy);
            moved_ = true;
            return still_.size();
        }
        // The page's canvas still holds the layer everywhere but where the last frame drew over it.
        if (drawnOver_.known() && drawnOver_.width() == static_cast<int>(std::ceil(width_)) &&
            drawnOver_.height() == static_cast<int>(std::ceil(height_))) {
            rects_.clear();
            drawnOver_.forEachRun([this](int x, int y, int n) {
                const std::size_t k = rects_.size();
                // Rows of one run of tiles come one after another: one rectangle for them.
                if (k >= 4 && rects_[k - 4] == static_cast<float>(x) && rects_[k - 2] == static_cast<float>(n) &&
                    rects_[k - 3] + rects_[k - 1] == static_cast<float>(y)) {
                    rects_[k - 1] += 1.0f;
                    return;
                }
                rects_.insert(rects_.end(),
                              {static_cast<float>(x), static_cast<float>(y), static_cast<float>(n), 1.0f});
            });
            kestrel_canvas_put_still(rects_.data(), static_cast<int>(rects_.size() / 4));
        } else {
            kestrel_canvas_put_still(nullptr, -1);
        }
        return still_.size();
    }
    stillValid_ = false;
    // Kept once it is seen twice running, with the field where it stood in the frame before: a layer that
    // changes from frame to frame (the pictures settling at their size) would only cost a copy more, and
    // while the field shakes it would be put back whole anyway (making one is a still frame's work:
    // 20 to 40 ms, and more for the pictures' first rasters). Nor while the next picture has stopped
    // changing and is about to join (a field that has just come: its pictures join a second later), for
    // at most kRestlessFrames frames: the layer would be made again when it does.
    const bool joining = still_.size() < count && restless_[still_.size()] > 0 &&
                         restless_[still_.size()] < kRestlessFrames && waited_ < kRestlessFrames;
    if (!seenBefore || !settled || joining) {
        waited_ = joining ? waited_ + 1 : 0;
        drawSky();
        for (const PlacedPicture& p : still_)
            if (p.visible) drawPlaced(p);
        return still_.size();
    }
    waited_ = 0;
    kestrel_canvas_layer(1, 0);
    drawSky();
    const bool field = std::any_of(still_.begin(), still_.end(), [](const PlacedPicture& p) { return p.visible; });
    if (field) kestrel_canvas_layer(2, kStillMargin);
    for (const PlacedPicture& p : still_)
        if (p.visible) drawPlaced(p);
    // A picture still being decoded is missing from the layer: it is drawn again until it is whole.
    if (kestrel_canvas_layers_done(field ? 1 : 0) != 0) {
        stillValid_ = true;
        keptLook_ = look;
        stillOrigin_ = origin;
    }
    kestrel_canvas_put_still(nullptr, -1);
    return still_.size();
}

// ---- drawing helpers, in engine screen pixels ----

void CanvasRenderer::fillRect(const UiBox& box, const Color& color) {
    if (color.a <= 0 || box.width() <= 0 || box.height() <= 0) return;
    const float y = height_ - box.max.y;
    kestrel_canvas_rect(box.min.x, y, box.width(), box.height(), 0, 0, 0, color.r, color.g, color.b, color.a);
    markTurned(box.min.x, y, box.width(), box.height(), 0, 0, 0);
}

void CanvasRenderer::drawPicture(std::string_view path, const UiBox& box, const Color& color) {
    if (color.a <= 0 || box.width() <= 0 || box.height() <= 0) return;
    const int file = path.empty() ? 0 : pictureFile(path).id;
    const float y = height_ - box.max.y;
    kestrel_canvas_picture(file, box.min.x, y, box.width(), box.height(), 0, 0, 0, 0, 0, 1, 1, 0, color.r, color.g,
                           color.b, color.a);
    markTurned(box.min.x, y, box.width(), box.height(), 0, 0, 0);
}

void CanvasRenderer::drawPictureRadial(std::string_view path, const UiBox& box, float fill, const Color& color) {
    if (color.a <= 0 || box.width() <= 0 || box.height() <= 0) return;
    const int file = path.empty() ? 0 : pictureFile(path).id;
    const float y = height_ - box.max.y;
    kestrel_canvas_radial(file, box.min.x, y, box.width(), box.height(), fill, color.r, color.g, color.b, color.a);
    markTurned(box.min.x, y, box.width(), box.height(), 0, 0, 0);
}

void CanvasRenderer::drawText(std::string_view utf8, const UiBox& box, float pixelSize, const Color& color,
                              engine::UiText::Alignment alignment, std::string_view font) {
    if (utf8.empty() || color.a <= 0 || !(pixelSize >= 1.0f)) return;
    const std::string text(utf8);
    float bounds[4] = {};
    kestrel_canvas_text(text.c_str(), box.min.x, height_ - box.max.y, box.width(), box.height(), pixelSize,
                        static_cast<int>(alignment), isBold(font) ? 1 : 0, color.r, color.g, color.b, color.a, 0, 0, 0,
                        bounds);
    damage_.add(bounds[0], bounds[1], bounds[2], bounds[3]);
}

// ---- the field ----

void CanvasRenderer::collectWorld(engine::Engine& engine) {
    items_.clear();
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    viewProjection_ = cam->viewProjection(width_, height_);

    planes_.clear();
    planeItems_.clear();
    auto visit = [&](const engine::GameObject& object) {
        if (auto picture = frontend::pictureFor(object)) {
            if (picture->airplane) {
                planes_.push_back({object.objectId(), picture->center, frontend::touchRadius(object)});
                planeItems_.push_back(items_.size());
            }
            const int order = picture->order;
            items_.push_back({order, Kind::Picture, std::move(*picture)});
        }
        for (const auto& c : object.components()) {
            if (!c->isActiveAndEnabled() || c->isDestroyRequested()) continue;
            if (auto* line = dynamic_cast<const engine::PathLine*>(c.get()); line && !line->mesh().empty())
                items_.push_back({frontend::order::kPath, Kind::Path, {}, line});
            else if (auto* fx = dynamic_cast<const engine::ParticleEffect*>(c.get()); fx && fx->isPlaying())
                items_.push_back({frontend::order::kExplosion, Kind::Explosion, {}, nullptr, fx});
        }
    };
    for (engine::Scene* scene : {engine.activeScene(), engine.persistentScene()})
        if (scene)
            for (const auto& root : scene->roots()) forEachActive(*root, visit);

    warning_.update(planes_, engine.time().deltaTime);
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        if (!warning_.isWarned(planes_[i].id)) continue;
        Item halo{frontend::order::kHalo, Kind::Halo, items_[planeItems_[i]].picture};
        items_.push_back(std::move(halo));
    }
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
}

void CanvasRenderer::drawWorld(engine::Engine& engine, std::size_t from) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const Vec3 camRight = cam->transform().right();
    const float throb = 0.7f + 0.3f * std::sin(static_cast<float>(engine.time().realtimeSinceStartup) * 9.0f);
    for (std::size_t i = from; i < items_.size(); ++i) {
        const Item& item = items_[i];
        switch (item.kind) {
            case Kind::Picture: {
                const PlacedPicture p = place(item.picture);
                if (!p.visible) break;
                drawPlaced(p);
                markTurned(p.x, p.y, p.w, p.h, p.angle, p.px, p.py);
                break;
            }
            case Kind::Halo: {
                const frontend::WorldPicture& p = item.picture;
                const Vec3 c = toPage(p.center);
                const Vec3 r = toPage(p.center + p.right * (std::max(p.size.x, p.size.y) * 0.5f * kHaloScale));
                if (c.z <= 0) break;
                const float radius = std::hypot(r.x - c.x, r.y - c.y);
                const float disc[3] = {c.x, c.y, radius};
                kestrel_canvas_discs(disc, 1, kHaloColor.r, kHaloColor.g, kHaloColor.b, kHaloColor.a * throb, 1);
                damage_.add(c.x - radius, c.y - radius, c.x + radius, c.y + radius);
                break;
            }
            case Kind::Path: {
                const auto& mesh = item.path->mesh();
                xy_.clear();
                rgba_.clear();
                float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
                for (const engine::LineVertex& v : mesh.vertices()) {
                    const Vec3 s = toPage(v.position);
                    xy_.insert(xy_.end(), {s.x, s.y});
                    rgba_.insert(rgba_.end(), {v.color.r, v.color.g, v.color.b, v.color.a});
                    x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
                }
                indices_.assign(mesh.indices().begin(), mesh.indices().end());
                kestrel_canvas_triangles(xy_.data(), rgba_.data(), indices_.data(), static_cast<int>(indices_.size()));
                if (!xy_.empty()) damage_.add(x0, y0, x1, y1);
                break;
            }
            case Kind::Explosion: {
                // All the particles of a burst are of one age, so of one colour.
                const auto& particles = item.explosion->particles();
                if (particles.empty()) break;
                const Color color = item.explosion->colorAt(particles.front());
                if (color.a <= 0) break;
                xy_.clear();
                for (const auto& particle : particles) {
                    const Vec3 c = toPage(particle.position);
                    if (c.z <= 0) continue;
                    const Vec3 edge = toPage(particle.position + camRight * (particle.size * 0.5f));
                    const float radius = std::max(1.0f, std::hypot(edge.x - c.x, edge.y - c.y));
                    // A dot wholly off the page (a burst at the field's edge throws half of its dots out):
                    // not drawn.
                    if (c.x + radius <= 0 || c.y + radius <= 0 || c.x - radius >= width_ || c.y - radius >= height_)
                        continue;
                    xy_.insert(xy_.end(), {c.x, c.y, radius});
                    damage_.add(c.x - radius, c.y - radius, c.x + radius, c.y + radius);
                }
                if (xy_.empty()) break;
                kestrel_canvas_discs(xy_.data(), static_cast<int>(xy_.size() / 3), color.r, color.g, color.b, color.a,
                                     0);
                break;
            }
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
        float bounds[4] = {};
        kestrel_canvas_text(t.text.c_str(), box.min.x, height_ - box.max.y, box.width(), box.height(), size,
                            static_cast<int>(t.alignment), isBold(t.font) ? 1 : 0, color.r, color.g, color.b, color.a,
                            angle, px, py, bounds);
        markTurned(bounds[0], bounds[1], bounds[2] - bounds[0], bounds[3] - bounds[1], angle, px, py);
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
    const int file = sprite.empty() ? 0 : pictureFile(sprite).id;
    markTurned(x, y, box.width(), box.height(), angle, px, py);
    if (file == 0) {
        kestrel_canvas_rect(x, y, box.width(), box.height(), angle, px, py, color.r, color.g, color.b, color.a);
        return;
    }
    kestrel_canvas_picture(file, x, y, box.width(), box.height(), angle, px, py, u0, v0, u1 - u0, v1 - v0, 0, color.r,
                           color.g, color.b, color.a);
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
    const float y = height_ - r.max.y;
    kestrel_canvas_panel(r.min.x, y, r.width(), r.height(), angle, px, py, radius, border, reach, kShadowAlpha * shared,
                         fill.r, fill.g, fill.b, fill.a, edge.r, edge.g, edge.b, edge.a);
    // The shadow reaches `reach` past the panel, most of it below.
    markTurned(r.min.x - reach, y - reach, r.width() + 2 * reach, r.height() + 2 * reach + reach * 0.45f, angle, px,
               py);
}

}  // namespace web
