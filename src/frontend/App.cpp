#include "frontend/App.h"

#include <SDL.h>

#include <atomic>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "engine/time/Clock.h"
#include "frontend/SdlHandles.h"
#include "frontend/SdlInput.h"
#include "frontend/SdlMixerAudio.h"
#include "frontend/SdlRenderer.h"

namespace frontend {

namespace {
std::atomic<bool> gQuit{false};

bool isResourceRoot(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p / "scenes", ec);
}

// Keeps the engine's screen, the renderer's viewport and the input mapping in step with the window.
void fitToWindow(SDL_Window* window, SDL_Renderer* renderer, engine::Engine& engine, SdlRenderer& view,
                 SdlInput& input) {
    ScreenMapping m;
    SDL_GetWindowSize(window, &m.windowW, &m.windowH);
    if (SDL_GetRendererOutputSize(renderer, &m.outputW, &m.outputH) != 0) {
        m.outputW = m.windowW;
        m.outputH = m.windowH;
    }
    m.viewport = letterbox(m.outputW, m.outputH);
    view.setViewport(m.viewport);
    input.setMapping(m);
    engine.setScreenSize(static_cast<float>(m.viewport.w), static_cast<float>(m.viewport.h));
}
}  // namespace

void requestQuit() {
    gQuit = true;
}
bool quitRequested() {
    return gQuit;
}

std::optional<std::filesystem::path> findResourceRoot(const std::filesystem::path& exeDir,
                                                      const std::filesystem::path& buildTree) {
    for (const std::filesystem::path& candidate :
         {exeDir.empty() ? std::filesystem::path{} : exeDir / ".." / "share" / "kestrel" / "resources", buildTree})
        if (isResourceRoot(candidate)) return candidate.lexically_normal();
    return std::nullopt;
}

std::optional<std::string> firstScene(const engine::Resources& resources, const std::vector<std::string>& candidates) {
    for (const std::string& name : candidates)
        if (resources.exists("scenes/" + name)) return name;
    return std::nullopt;
}

int runApp(const AppOptions& options) {
    gQuit = false;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        engine::log::error(std::string("SDL did not start: ") + SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    int status = 0;
    {
        WindowPtr window(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.windowWidth, options.windowHeight,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        if (!window) {
            engine::log::error(std::string("no window: ") + SDL_GetError());
            SDL_Quit();
            return 1;
        }
        RendererPtr sdl(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        if (!sdl) {
            engine::log::warning(std::string("no accelerated renderer, drawing in software: ") + SDL_GetError());
            sdl.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
        }
        if (!sdl) {
            engine::log::error(std::string("no renderer: ") + SDL_GetError());
            SDL_Quit();
            return 1;
        }

        engine::EngineOptions engineOptions;
        engineOptions.resourceRoot = options.resourceRoot;
        auto engine = std::make_unique<engine::Engine>(engineOptions);
        engine->setAudioBackend(std::make_unique<SdlMixerAudio>());
        auto view = std::make_unique<SdlRenderer>(sdl.get(), engine->resources());
        SdlInput input(engine->input());
        fitToWindow(window.get(), sdl.get(), *engine, *view, input);
        engine->setRenderer(view.get());
        if (options.setup) options.setup(*engine);

        auto scene = firstScene(engine->resources(), options.firstScenes);
        if (!scene || !engine->loadSceneNow(*scene)) {
            engine::log::error("no first scene under " + options.resourceRoot.string() + "/scenes");
            status = 1;
        } else {
            engine::RealClock clock;
            double last = clock.now();
            while (!gQuit && !input.quitRequested()) {
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                      e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED))
                        fitToWindow(window.get(), sdl.get(), *engine, *view, input);
                    input.handle(e);
                }
                double now = clock.now();
                engine->tick(now - last);
                last = now;
                SDL_RenderPresent(sdl.get());
            }
        }
        // The engine's objects may still hold textures' owners and voices: it goes first.
        engine->setRenderer(nullptr);
        engine.reset();
        view.reset();
    }
    SDL_Quit();
    return status;
}

}  // namespace frontend
