#pragma once
// Textures for one SDL renderer: vector pictures rasterised at the size they are drawn, texts, and a few
// generated shapes. Sizes are rounded up to steps of about 9 percent, so a picture that pulses or pops in
// with a scale tween is rasterised a handful of times instead of every frame, and is never drawn more
// than one step larger than it was rasterised (nothing looks blurry). Entries not used for a while are
// dropped, so resizing the window does not keep every old size alive.

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/ui/UiGraphic.h"
#include "frontend/SdlHandles.h"

namespace engine {
class Resources;
}

namespace frontend {

// The smallest size step >= pixels (at least 1).
[[nodiscard]] int bucketPixels(float pixels);

struct CachedTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    // Which texture this is: a picture made anew (another size, or after it was dropped) has another
    // number, even where the renderer hands out the same address again. 0: none.
    std::uint64_t serial = 0;
    // The texture's pixels, kept beside it for small pictures on a software renderer (which can then copy
    // them itself); nullptr otherwise.
    const SDL_Surface* pixels = nullptr;
};

class PictureCache {
public:
    PictureCache(SDL_Renderer* renderer, engine::Resources& resources);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Marks the start of a frame; entries unused for kKeepFrames frames are freed here.
    void beginFrame();

    // A picture resource ("art/field/runway") for drawing at width x height pixels. Vector pictures come
    // back at that size rounded, or while the size keeps changing at its bucketed step; bitmaps at their
    // own size. Empty texture when the picture is missing
    // (logged once per path).
    // `exact` skips the rounding to size steps, for pictures whose size only changes with the window (the
    // sky): drawn one to one, they are copied without scaling.
    [[nodiscard]] CachedTexture picture(std::string_view path, float width, float height, bool exact = false);
    // Starts rasterising a vector picture on a worker thread for a coming picture(path, width, height,
    // true) (the sky of a level behind its start window), so that call finds it ready instead of
    // rasterising in its frame. Called again once the worker is done, the texture is made. Nothing when
    // the picture is there already or is not a vector picture.
    void prepare(std::string_view path, float width, float height);
    // Whether a vector picture (not icon-sized) asked for at a size not yet at rest is also rasterised at
    // that exact size on a worker thread (as prepare() does), so the frame in which the size is found at
    // rest takes it from there instead of rasterising it again itself: for the window, where a level's
    // ground otherwise costs two long frames, and an airplane one each time it comes to a size. Off by
    // default.
    void setRasteriseAhead(bool on) { rasteriseAhead_ = on; }
    // How many pictures this cache has rasterised on the calling thread (not on workers).
    [[nodiscard]] std::uint64_t rasterisedHere() const { return rasterisedHere_; }
    // Pictures of at least this many pixels are rasterised ahead. Reading a picture's file costs as much
    // as its pixels at these sizes, so an airplane (a frame's longest rasterising as it flies in or lands)
    // is worth a worker as much as the ground is; only icon-sized ones are not.
    static constexpr int kAheadPixels = 32 * 32;

    // White text (colour it with the texture's colour mod) at `pixelSize`, wrapped at `wrapWidth` pixels
    // (0: no wrapping). The texture is made at the bucketed size; scale = pixelSize / bucket.
    struct Text {
        CachedTexture texture;
        float scale = 1.0f;
    };
    [[nodiscard]] Text text(std::string_view utf8, std::string_view font, float pixelSize, float wrapWidth,
                            engine::UiText::Alignment alignment);

    // A soft round dot (explosions) and a soft ring (the collision halo), white.
    [[nodiscard]] CachedTexture softDot();
    [[nodiscard]] CachedTexture ring();

    [[nodiscard]] std::size_t size() const { return entries_.size(); }

    static constexpr std::uint64_t kKeepFrames = 180;
    // The largest picture whose pixels are kept beside its texture, in pixels.
    static constexpr int kLargestKeptPixels = 2048 * 2048;

private:
    struct Entry {
        TexturePtr texture;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
        std::uint64_t serial = 0;
        SurfacePtr pixels;
    };
    [[nodiscard]] static CachedTexture handOut(const Entry& e) {
        return {e.texture.get(), e.width, e.height, e.serial, e.pixels.get()};
    }
    // The key a picture of `path` asked for at width x height is kept under, when it is a vector picture.
    [[nodiscard]] std::string keyOf(std::string_view path, int width, int height) const;
    static void keyInto(std::string& key, std::string_view path, int width, int height);
    static void appendNumber(std::string& to, int value);
    // The file of a picture resource, looked up once per path.
    const std::optional<std::filesystem::path>& fileOf(std::string_view path);
    CachedTexture store(std::string key, SurfacePtr surface);
    CachedTexture lookup(const std::string& key);
    TTF_Font* font(std::string_view path, int pixelSize);
    const std::string* svgText(const std::filesystem::path& file);
    void warnOnce(const std::string& what);

    SDL_Renderer* renderer_;
    engine::Resources& resources_;
    bool keepPixels_ = false;
    std::uint64_t frame_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    std::map<std::string, FontPtr, std::less<>> fonts_;
    std::unordered_map<std::string, std::string> svgTexts_;
    std::unordered_map<std::string, std::uint64_t> sizesSeen_;  // exact size key -> last frame asked for
    std::unordered_set<std::string> warned_;
    std::unordered_map<std::string, std::optional<std::filesystem::path>> files_;
    // Rasterisations under way or done on a worker thread, by key, until picture() takes them, with the
    // frame each was started in.
    struct Prepared {
        std::future<SurfacePtr> surface;
        std::uint64_t frame = 0;
    };
    std::unordered_map<std::string, Prepared> prepared_;
    bool rasteriseAhead_ = false;
    std::uint64_t serial_ = 0;
    std::uint64_t rasterisedHere_ = 0;
    // Key buffers reused by every lookup.
    std::string key_;
    std::string bitmapKey_;
};

}  // namespace frontend
