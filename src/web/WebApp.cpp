#include "web/WebApp.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <memory>

#include "app/HouseAdScreen.h"
#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "frontend/AdLayer.h"
#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/DatabaseManager.h"
#include "web/CanvasRenderer.h"
#include "web/FrameBench.h"
#include "web/PageLifecycle.h"
#include "web/PageSoundOutput.h"
#include "web/TestHook.h"
#include "web/WebAudio.h"
#include "web/platform/referrer/PageInstallReferrer.h"

namespace {

constexpr const char* kDataDirectory = "/data";
// The frame benchmark plays from memory only, never from the player's data (see FrameBench.h).
constexpr const char* kBenchDataDirectory = "/bench-data";
constexpr const char* kResourceRoot = "/resources";

struct Page {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<web::CanvasRenderer> renderer;
    // The house-ad network's screen, and the layer that draws it and takes the pointer first.
    std::unique_ptr<frontend::AdScreen> adScreen;
    std::unique_ptr<frontend::AdLayer> ads;
    std::unique_ptr<web::PageLifecycle> lifecycle;
    std::unique_ptr<web::FrameBench> bench;
    double last = 0.0;
};

Page& page() {
    static Page p;
    return p;
}

}  // namespace

// clang-format off
// The data directory lives in IndexedDB; the game's writes land in memory and go back to IndexedDB
// after each frame that changed a file (one transaction for all of them: a reload finds the files of one
// moment, and the profile store itself replaces its file only once the new one is complete).
EM_JS(void, kestrel_mount_data, (const char* dir), {
    const path = UTF8ToString(dir);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, error => {
        if (error) {
            // Writing back now would put a new player's files over the ones that could not be read.
            Module.kestrel.keepOffData = true;
            console.warn("Kestrel: the saved data could not be read from IndexedDB; playing on without saving to it in this visit", error);
        }
        _kestrel_data_ready();
    });
});
EM_JS(void, kestrel_save_data, (), {
    const k = Module.kestrel;
    if (k.keepOffData) return;
    if (k.saving) { k.saveAgain = true; return; }
    k.saving = true;
    FS.syncfs(false, error => {
        k.saving = false;
        if (error) console.warn("Kestrel: the data could not be written to IndexedDB", error);
        if (k.saveAgain) { k.saveAgain = false; _kestrel_save_data_again(); }
    });
});
// Whether a file under the data directory changed since the last call.
EM_JS(int, kestrel_data_changed, (), {
    const k = Module.kestrel;
    let newest = 0;
    const walk = path => {
        for (const name of FS.readdir(path)) {
            if (name === "." || name === "..") continue;
            const full = path + "/" + name;
            const st = FS.stat(full);
            newest = Math.max(newest, st.mtime.getTime());
            if (FS.isDir(st.mode)) walk(full);
        }
    };
    try { walk("/data"); } catch (e) { return 0; }
    const changed = newest !== k.dataStamp;
    k.dataStamp = newest;
    return changed ? 1 : 0;
});
EM_JS(float, kestrel_area_width, (), { return Module.kestrel.width; });
EM_JS(float, kestrel_area_height, (), { return Module.kestrel.height; });
EM_JS(void, kestrel_page_started, (), { if (Module.kestrel.started) Module.kestrel.started(); });
// clang-format on

extern "C" {

EMSCRIPTEN_KEEPALIVE void kestrel_save_data_again() {
    kestrel_save_data();
}

// Game-area pixels, origin at the bottom left (the page's script turns the event's position into them).
// The advertisements take the pointer first, as on the desktop.
EMSCRIPTEN_KEEPALIVE void kestrel_pointer(int phase, float x, float y) {
    Page& p = page();
    if (!p.engine) return;
    const engine::Vec2 at{x, y};
    if (phase == 0 && !(p.ads && p.ads->pointerDown(at))) p.engine->input().pointerDown(at);
    if (phase == 1 && !(p.ads && p.ads->pointerMove(at))) p.engine->input().pointerMove(at);
    if (phase == 2 && !(p.ads && p.ads->pointerUp(at))) p.engine->input().pointerUp(at);
}

EMSCRIPTEN_KEEPALIVE void kestrel_back() {
    Page& p = page();
    if (p.engine && !(p.ads && p.ads->backKey())) p.engine->input().pressBack();
}

// The page is hidden (another tab, the phone's home screen) or shown again.
EMSCRIPTEN_KEEPALIVE void kestrel_visible(int visible) {
    Page& p = page();
    if (!p.lifecycle || p.lifecycle->visible() == (visible != 0)) return;
    engine::log::info(visible ? "kestrel: the page is shown again"
                              : "kestrel: the page is hidden; the profile is kept");
    p.lifecycle->visibilityChanged(visible != 0);
}

// The page is left (the tab closed, another address opened in it).
EMSCRIPTEN_KEEPALIVE void kestrel_leaving() {
    Page& p = page();
    if (!p.lifecycle) return;
    engine::log::info("kestrel: the page is left; the profile is kept");
    p.lifecycle->leaving();
}

}  // extern "C"

namespace {

void frame() {
    Page& p = page();
    const double now = emscripten_get_now() / 1000.0;
    const double dt = p.last == 0.0 ? 0.0 : now - p.last;
    p.last = now;
    if (p.bench) p.bench->beforeFrame(*p.engine);
    p.engine->setScreenSize(kestrel_area_width(), kestrel_area_height());
    if (p.ads) {
        p.ads->setScreenSize(p.engine->screenWidth(), p.engine->screenHeight());
        p.ads->update(dt);
    }
    p.engine->tick(dt);
    if (p.bench)
        p.bench->afterFrame(emscripten_get_now() - now * 1000.0, p.renderer->lastRenderMilliseconds(), dt * 1000.0);
    if (kestrel_data_changed()) kestrel_save_data();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void kestrel_data_ready() {
    Page& p = page();
    engine::EngineOptions options;
    options.resourceRoot = kResourceRoot;
    if (const std::int32_t level = web::FrameBench::requestedLevel())
        p.bench = std::make_unique<web::FrameBench>(level);
    options.dataDirectory = p.bench ? kBenchDataDirectory : kDataDirectory;
    p.engine = std::make_unique<engine::Engine>(options);
    p.engine->setAudioBackend(
        std::make_unique<web::WebAudio>(std::make_unique<web::PageSoundOutput>(web::WebAudio::kChannels)));
    p.renderer = std::make_unique<web::CanvasRenderer>(p.engine->resources());
    p.engine->setRenderer(p.renderer.get());
    p.engine->setScreenSize(kestrel_area_width(), kestrel_area_height());
    registerGameComponents(p.engine->components());

    std::unique_ptr<GamePlatform> services = makeDesktopPlatform(*p.engine);
    services->referrer = std::make_unique<platform::PageInstallReferrer>();
    // The house network behind the desktop's wrapper, so the page draws what it presents.
    p.adScreen = frontend::installHouseAds(std::move(services));
    if (p.adScreen) {
        p.ads = std::make_unique<frontend::AdLayer>(*p.adScreen);
        p.renderer->setOverlay([ads = p.ads.get()](web::CanvasRenderer& r, engine::Engine& e) {
            frontend::RendererAdPainter<web::CanvasRenderer> painter(r);
            ads->draw(painter, e.screenWidth(), e.screenHeight());
        });
    }
    // The page hidden or left: what the desktop's window does when it is minimised or closed.
    p.lifecycle = std::make_unique<web::PageLifecycle>(
        web::PageLifecycle::Hooks{[screen = p.adScreen.get()](bool visible) {
                                      if (screen) screen->applicationVisible(visible);
                                  },
                                  [] {
                                      GameManager* hub = GameManager::InstanceIfAlive();
                                      if (hub && hub->database) hub->database->SaveUserData(false, {}, {});
                                  },
                                  [] { kestrel_save_data(); }});

    bool loaded = false;
    for (const char* scene : {"Splash", "Main"})
        if (!loaded && p.engine->resources().exists(std::string("scenes/") + scene))
            loaded = p.engine->loadSceneNow(scene);
    if (!loaded) {
        engine::log::error("kestrel: no first scene under " + std::string(kResourceRoot) + "/scenes");
        return;
    }
    web::installTestHook(*p.engine, p.bench.get(), p.adScreen.get());
    kestrel_page_started();
    emscripten_set_main_loop(frame, 0, false);
}

namespace web {

void startPage() {
    kestrel_mount_data(kDataDirectory);
}

}  // namespace web
