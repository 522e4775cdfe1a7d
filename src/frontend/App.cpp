#include "frontend/App.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "engine/time/Clock.h"
#include "frontend/AdOverlay.h"
#include "frontend/FrameStats.h"
#include "frontend/InputScript.h"
#include "frontend/SdlHandles.h"
#include "frontend/SdlInput.h"
#include "frontend/SdlMixerAudio.h"
#include "frontend/SdlRenderer.h"

namespace frontend {

namespace {
std::atomic<bool> gQuit{false};

std::unique_ptr<InputScript> loadScript(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        engine::log::error("script: " + file.string() + " cannot be read");
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto steps = parseInputScript(text.str(), &error);
    if (!steps) {
        engine::log::error("script: " + file.string() + ": " + error);
        return nullptr;
    }
    engine::log::info("script: playing " + file.string());
    return std::make_unique<InputScript>(std::move(*steps), [](const SDL_Event& e) {
        SDL_Event copy = e;
        SDL_PushEvent(&copy);
    });
}

// A minimised or hidden window is the desktop's "in the background". Focus changes are not: clicking
// another window for a moment should not bring up an app-open ad when the player comes back.
std::optional<bool> visibilityChange(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) return std::nullopt;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            return false;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            return true;
        default:
            return std::nullopt;
    }
}

// The GL_RENDERER of the renderer's OpenGL driver when that draws on the processor and nobody chose the
// renderer (SDL_RENDER_DRIVER); empty otherwise.
std::string softwareGlName(SDL_Renderer* renderer) {
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    SDL_RendererInfo info{};
    if ((chosen && *chosen) || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::string_view(info.name).substr(0, 6) != "opengl")
        return {};
    // The renderer's context is the current one once it is made.
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return {};
    std::string text(reinterpret_cast<const char*>(name));
    return isSoftwareGl(text) ? text : std::string{};
}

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

bool isSoftwareGl(std::string_view glRenderer) {
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (glRenderer.find(software) != std::string_view::npos) return true;
    return false;
}

std::optional<std::string> applyArguments(const std::vector<std::string>& arguments, AppOptions& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--frame-stats") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return std::string("--frame-stats needs the file to write the frame timings to");
            options.frameStats = arguments[++i];
        } else {
            engine::log::warning("kestrel: the argument '" + arg + "' is not known; ignored");
        }
    }
    return std::nullopt;
}

namespace {
// The longest sleep of an idle window between two frames: short enough that a timed change (a delayed
// call, a routine's wait) shows within a frame or two, long enough that a window at rest costs almost
// nothing.
constexpr int kIdleWaitMs = 30;
// A renderer whose present does not wait for the display (software, or no vsync) is held to about this
// long a frame while something moves, so that play does not spin a core on frames nobody sees.
constexpr double kPacedFrameSeconds = 1.0 / 60.0;

bool waitsForDisplay(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}
}  // namespace

int runApp(const AppOptions& options) {
    gQuit = false;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        engine::log::error(std::string("SDL did not start: ") + SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // A window drawn in software sends its own pixels to the display, not through a GL texture (which is
    // what drawing in software avoids where GL itself runs on the processor).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
        } else if (const std::string gl = softwareGlName(sdl.get()); !gl.empty()) {
            engine::log::info("OpenGL draws on the processor here (" + gl +
                              "): drawing in software (SDL_RENDER_DRIVER chooses otherwise)");
            sdl.reset();
            sdl.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
            if (!sdl) {
                engine::log::warning(std::string("no software renderer, drawing with OpenGL: ") + SDL_GetError());
                sdl.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
            }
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
        view->setSkipUnchanged(true);
        view->setPrepareNextSky(true);
        if (options.setup) options.setup(*engine);
        std::unique_ptr<AdScreen> adScreen = options.ads ? options.ads(*engine) : nullptr;
        std::unique_ptr<AdOverlay> ads = adScreen ? std::make_unique<AdOverlay>(*adScreen) : nullptr;
        if (ads)
            view->setOverlay([overlay = ads.get()](SdlRenderer& r, engine::Engine& e) {
                overlay->draw(r, e.screenWidth(), e.screenHeight());
            });
        std::unique_ptr<InputScript> script;
        if (!options.script.empty() && !(script = loadScript(options.script))) status = InputScript::kFailedStatus;
        std::unique_ptr<FrameStats> frameStats;
        if (!options.frameStats.empty() && !(frameStats = std::make_unique<FrameStats>(options.frameStats))->ok())
            status = 1;

        auto scene = firstScene(engine->resources(), options.firstScenes);
        if (status == 0 && (!scene || !engine->loadSceneNow(*scene))) {
            engine::log::error("no first scene under " + options.resourceRoot.string() + "/scenes");
            status = 1;
        }
        if (status == 0) {
            const bool paced = !waitsForDisplay(sdl.get());
            engine::RealClock clock;
            const double start = clock.now();
            double last = start;
            bool visible = true;
            while (!gQuit && !input.quitRequested()) {
                const double frameStart = clock.now();
                const double frameCpuStart = frameStats ? FrameStats::threadCpuSeconds() : 0.0;
                if (ads) ads->setScreenSize(engine->screenWidth(), engine->screenHeight());
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                      e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED))
                        fitToWindow(window.get(), sdl.get(), *engine, *view, input);
                    // Exposed, resized, shown, or the renderer's target textures lost: draw anew.
                    if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET ||
                        e.type == SDL_RENDER_DEVICE_RESET)
                        view->redraw();
                    if (auto shown = visibilityChange(e); shown && *shown != visible && adScreen) {
                        visible = *shown;
                        adScreen->applicationVisible(visible);
                    }
                    dispatchEvent(e, input, ads.get());
                }
                double now = clock.now();
                if (ads) {
                    ads->update(now - last);
                    bool adMoving = false;
                    const std::uint64_t adHash = ads->signature(adMoving);
                    view->setOverlaySignature(adHash, adMoving);
                }
                engine->tick(now - last);
                last = now;
                const bool drew = view->drewLastFrame();
                if (drew) view->present();
                if (frameStats)
                    frameStats->record(frameStart - start, clock.now() - frameStart,
                                       FrameStats::threadCpuSeconds() - frameCpuStart, drew);
                if (!drew) {
                    // Nothing on screen changed: sleep until input arrives, or for a short while so timers,
                    // tweens and the game's own clocks still move the scene on time.
                    SDL_WaitEventTimeout(nullptr, kIdleWaitMs);
                } else if (paced) {
                    // Input cuts the wait short.
                    const double left = frameStart + kPacedFrameSeconds - clock.now();
                    if (left >= 0.001) SDL_WaitEventTimeout(nullptr, static_cast<int>(left * 1000.0));
                }
                if (script) {
                    const std::size_t stepsBefore = script->stepsDone();
                    script->update(now - start, *engine, input.mapping());
                    if (frameStats && script->stepsDone() != stepsBefore)
                        frameStats->mark(clock.now() - start,
                                         "script steps done " + std::to_string(script->stepsDone()));
                    if (script->failed()) {
                        status = InputScript::kFailedStatus;
                        break;
                    }
                }
            }
            if (options.quitting) options.quitting(*engine);
        }
        // The engine's objects may still hold textures' owners and voices: it goes first. The ads' screen
        // only refers to what the engine's objects own, so it goes before them.
        engine->setRenderer(nullptr);
        view->setOverlay({});
        ads.reset();
        adScreen.reset();
        engine.reset();
        view.reset();
    }
    SDL_Quit();
    return status;
}

}  // namespace frontend
