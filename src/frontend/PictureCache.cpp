#include "frontend/PictureCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"

namespace frontend {

namespace {
constexpr std::array<std::string_view, 2> kFontExtensions = {".ttf", ".otf"};
constexpr std::string_view kDefaultFont = "fonts/DejaVuSans";
constexpr int kStepsPerOctave = 8;
constexpr int kGeneratedSize = 64;
// How many frames a prepared picture waits to be asked for once it is ready, and how many are prepared
// at once.
constexpr std::uint64_t kPreparedFrames = 3;
constexpr std::size_t kPreparing = 3;

SurfacePtr makeRgbaSurface(int w, int h) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
}

// A white disc whose alpha is shaped by `alphaAt(distance from centre in 0..1)`.
SurfacePtr generated(float (*alphaAt)(float)) {
    SurfacePtr s = makeRgbaSurface(kGeneratedSize, kGeneratedSize);
    if (!s) return nullptr;
    SDL_LockSurface(s.get());
    for (int y = 0; y < kGeneratedSize; ++y) {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < kGeneratedSize; ++x) {
            float dx = (x + 0.5f) / kGeneratedSize * 2.0f - 1.0f;
            float dy = (y + 0.5f) / kGeneratedSize * 2.0f - 1.0f;
            float a = std::clamp(alphaAt(std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
            // NOLINTNEXTLINE(bugprone-incorrect-roundings): a is in 0..1; the dot and the ring keep the alphas they had
            row[x] = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(a * 255.0f + 0.5f));
        }
    }
    SDL_UnlockSurface(s.get());
    return s;
}

// The offscreen target's own layout: the software renderer then blits without converting each pixel, and
// every GPU renderer takes it as it is.
SurfacePtr inTargetLayout(SurfacePtr surface) {
    if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888)
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    return surface;
}

float dotAlpha(float d) {
    return d >= 1.0f ? 0.0f : (1.0f - d * d) * (1.0f - d * d);
}
float ringAlpha(float d) {
    float off = (d - 0.78f) / 0.2f;  // peak a little inside the edge, soft on both sides
    return std::exp(-off * off * 2.5f);
}

int wrapAlignOf(engine::UiText::Alignment a) {
    using A = engine::UiText::Alignment;
    switch (a) {
        case A::TopLeft:
        case A::Left:
        case A::BottomLeft:
            return TTF_WRAPPED_ALIGN_LEFT;
        case A::TopRight:
        case A::Right:
        case A::BottomRight:
            return TTF_WRAPPED_ALIGN_RIGHT;
        default:
            return TTF_WRAPPED_ALIGN_CENTER;
    }
}
}  // namespace

int bucketPixels(float pixels) {
    if (!(pixels > 8.0f)) return std::max(1, static_cast<int>(std::ceil(std::isfinite(pixels) ? pixels : 1.0f)));
    float step = std::ceil(std::log2(pixels) * kStepsPerOctave - 1e-4f);
    return static_cast<int>(std::ceil(std::exp2(step / kStepsPerOctave) - 1e-3f));
}

PictureCache::PictureCache(SDL_Renderer* renderer, engine::Resources& resources)
    : renderer_(renderer), resources_(resources) {
    SDL_RendererInfo info{};
    keepPixels_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Counted by SDL_ttf, so several caches (a window and a screenshot) can live side by side.
    if (TTF_Init() != 0) engine::log::error(std::string("SDL_ttf did not start: ") + TTF_GetError());
}

PictureCache::~PictureCache() {
    prepared_.clear();  // waits for the workers
    entries_.clear();
    fonts_.clear();
    TTF_Quit();
}

void PictureCache::beginFrame() {
    ++frame_;
    if (frame_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames)
            it = entries_.erase(it);
        else
            ++it;
    }
    for (auto it = sizesSeen_.begin(); it != sizesSeen_.end();) {
        if (frame_ - it->second > kKeepFrames)
            it = sizesSeen_.erase(it);
        else
            ++it;
    }
}

void PictureCache::warnOnce(const std::string& what) {
    if (warned_.insert(what).second) engine::log::warning(what);
}

CachedTexture PictureCache::lookup(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    it->second.lastUsed = frame_;
    return handOut(it->second);
}

CachedTexture PictureCache::store(std::string key, SurfacePtr surface) {
    Entry e;
    e.lastUsed = frame_;
    e.serial = ++serial_;
    surface = inTargetLayout(std::move(surface));
    if (surface) {
        e.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
        e.width = surface->w;
        e.height = surface->h;
        if (e.texture) SDL_SetTextureBlendMode(e.texture.get(), SDL_BLENDMODE_BLEND);
        if (e.texture && keepPixels_ && surface->format->format == SDL_PIXELFORMAT_ARGB8888 &&
            surface->w * surface->h <= kLargestKeptPixels && !SDL_MUSTLOCK(surface.get()))
            e.pixels = std::move(surface);
    }
    // A failed load is remembered too, so a missing file is not searched for on every frame.
    auto& stored = entries_[std::move(key)] = std::move(e);
    return handOut(stored);
}

std::string PictureCache::keyOf(std::string_view path, int width, int height) const {
    std::string key;
    keyInto(key, path, width, height);
    return key;
}

void PictureCache::keyInto(std::string& key, std::string_view path, int width, int height) {
    key.assign(path);
    key += '@';
    appendNumber(key, width);
    key += 'x';
    appendNumber(key, height);
}

void PictureCache::appendNumber(std::string& to, int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    to.append(digits, end);
}

const std::optional<std::filesystem::path>& PictureCache::fileOf(std::string_view path) {
    std::string key(path);
    if (auto it = files_.find(key); it != files_.end()) return it->second;
    return files_[std::move(key)] = resources_.resolveFile(path, engine::Resources::kPictureExtensions);
}

const std::string* PictureCache::svgText(const std::filesystem::path& file) {
    auto key = file.string();
    if (auto it = svgTexts_.find(key); it != svgTexts_.end()) return &it->second;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    return &(svgTexts_[key] = text.str());
}

CachedTexture PictureCache::picture(std::string_view path, float width, float height, bool exact) {
    int w = std::max(1, static_cast<int>(std::lround(width)));
    int h = std::max(1, static_cast<int>(std::lround(height)));
    // A picture asked for every frame finds its texture without making a string: the keys are built in
    // buffers kept from call to call, and copied only for what is stored anew.
    keyInto(key_, path, w, h);
    if (!exact) {
        // A size asked for in two frames running is at rest: rasterise it exactly, so it is copied one to
        // one (sharpest, and the software renderer's fastest copy). A size seen once is likely part of a
        // scale tween and shares the rounded-up step.
        auto seen = sizesSeen_.find(key_);
        const bool fresh = seen == sizesSeen_.end();
        if (fresh) seen = sizesSeen_.emplace(key_, frame_).first;
        bool atRest = !fresh && seen->second + 1 >= frame_;
        seen->second = frame_;
        if (!atRest) {
            if (rasteriseAhead_ && static_cast<std::int64_t>(w) * h >= kAheadPixels) prepare(path, width, height);
            w = bucketPixels(width);
            h = bucketPixels(height);
            keyInto(key_, path, w, h);
        }
    }
    if (auto it = entries_.find(key_); it != entries_.end()) {
        it->second.lastUsed = frame_;
        return handOut(it->second);
    }
    bitmapKey_.assign(path);
    bitmapKey_ += "@bitmap";
    if (entries_.count(bitmapKey_)) return lookup(bitmapKey_);
    std::string key = key_;
    std::string bitmapKey = bitmapKey_;
    if (auto ready = prepared_.find(key); ready != prepared_.end()) {
        SurfacePtr s = ready->second.surface.get();
        prepared_.erase(ready);
        // A worker that failed leaves it to the rasterising below, which tells why.
        if (s) return store(std::move(key), std::move(s));
    }

    const std::optional<std::filesystem::path>& file = fileOf(path);
    if (!file) {
        warnOnce("picture '" + std::string(path) + "' has no file under resources; drawn as a plain shape");
        return store(std::move(key), nullptr);
    }
    if (file->extension() != ".svg") {
        SurfacePtr s(IMG_Load(file->string().c_str()));
        if (!s) warnOnce("picture '" + file->string() + "' did not load: " + IMG_GetError());
        return store(std::move(bitmapKey), std::move(s));
    }
    const std::string* text = svgText(*file);
    SurfacePtr s;
    if (text) {
        SDL_RWops* rw = SDL_RWFromConstMem(text->data(), static_cast<int>(text->size()));
        s.reset(IMG_LoadSizedSVG_RW(rw, w, h));
        SDL_RWclose(rw);
        ++rasterisedHere_;
    }
    if (!s) warnOnce("picture '" + file->string() + "' did not rasterise: " + IMG_GetError());
    return store(std::move(key), std::move(s));
}

void PictureCache::prepare(std::string_view path, float width, float height) {
    const int w = std::max(1, static_cast<int>(std::lround(width)));
    const int h = std::max(1, static_cast<int>(std::lround(height)));
    std::string key = keyOf(path, w, h);
    if (entries_.count(key)) return;
    if (auto ready = prepared_.find(key); ready != prepared_.end()) {
        // Done: its texture is made now, in a frame of the start window, rather than in the first of play.
        if (ready->second.surface.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        SurfacePtr s = ready->second.surface.get();
        prepared_.erase(ready);
        if (s) store(std::move(key), std::move(s));
        return;
    }
    const std::optional<std::filesystem::path>& file = fileOf(path);
    if (!file || file->extension() != ".svg") return;
    const std::string* text = svgText(*file);
    if (!text) return;
    // What was prepared and not asked for within a few frames (the window changed size, the player left,
    // a size passed by in a tween) is dropped once its worker is done.
    for (auto it = prepared_.begin(); it != prepared_.end();) {
        if (frame_ > it->second.frame + kPreparedFrames &&
            it->second.surface.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            it = prepared_.erase(it);
        else
            ++it;
    }
    // A few at a time: a picture that keeps changing size is not rasterised at every size it passes.
    if (prepared_.size() >= kPreparing) return;
    Prepared started{std::async(std::launch::async,
                                [svg = *text, w, h] {
                                    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
                                    SurfacePtr s(IMG_LoadSizedSVG_RW(rw, w, h));
                                    SDL_RWclose(rw);
                                    return inTargetLayout(std::move(s));
                                }),
                     frame_};
    prepared_.emplace(std::move(key), std::move(started));
}

TTF_Font* PictureCache::font(std::string_view path, int pixelSize) {
    std::string key = std::string(path) + '@' + std::to_string(pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
    FontPtr f;
    if (auto file = resources_.resolveFile(path, kFontExtensions)) {
        f.reset(TTF_OpenFont(file->string().c_str(), pixelSize));
        if (!f) warnOnce("font '" + file->string() + "' did not open: " + TTF_GetError());
    } else {
        warnOnce("font '" + std::string(path) + "' has no file under resources");
    }
    TTF_Font* raw = f.get();
    fonts_.emplace(std::move(key), std::move(f));
    return raw;
}

PictureCache::Text PictureCache::text(std::string_view utf8, std::string_view fontPath, float pixelSize,
                                      float wrapWidth, engine::UiText::Alignment alignment) {
    Text out;
    if (utf8.empty() || !(pixelSize >= 1.0f)) return out;
    int bucket = bucketPixels(pixelSize);
    out.scale = pixelSize / static_cast<float>(bucket);
    int wrap = wrapWidth > 0 ? std::max(1, static_cast<int>(wrapWidth / out.scale)) : 0;
    const std::string_view path = fontPath.empty() ? kDefaultFont : fontPath;
    int align = wrapAlignOf(alignment);
    key_.assign("text:");
    key_ += path;
    key_ += '@';
    appendNumber(key_, bucket);
    key_ += '/';
    appendNumber(key_, wrap);
    key_ += '/';
    appendNumber(key_, align);
    key_ += ':';
    key_ += utf8;
    if (entries_.count(key_)) {
        out.texture = lookup(key_);
        return out;
    }
    std::string key = key_;
    SurfacePtr s;
    if (TTF_Font* f = font(path, bucket); f) {
        TTF_SetFontWrappedAlign(f, align);
        std::string text(utf8);
        s.reset(
            TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap)));
    }
    out.texture = store(std::move(key), std::move(s));
    return out;
}

CachedTexture PictureCache::softDot() {
    static const std::string key = "generated:dot";
    if (entries_.count(key)) return lookup(key);
    return store(key, generated(&dotAlpha));
}

CachedTexture PictureCache::ring() {
    static const std::string key = "generated:ring";
    if (entries_.count(key)) return lookup(key);
    return store(key, generated(&ringAlpha));
}

}  // namespace frontend
