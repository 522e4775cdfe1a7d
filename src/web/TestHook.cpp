#include "web/TestHook.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/sim/Autopilot.h"
#include "app/sim/Pointer.h"
#include "app/sim/TrafficPlanner.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "frontend/AdScreen.h"
#include "game/core/GameManager.h"
#include "game/data/DatabaseManagerMobile.h"
#include "game/data/SaveState.h"
#include "game/data/UserData.h"
#include "game/data/UserProfileCordova.h"
#include "game/flight/Airplane.h"
#include "game/flight/Parking.h"
#include "game/flight/PathInput.h"
#include "game/flight/PathMover.h"
#include "game/level/Board.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/ButtonSound.h"
#include "game/ui/PopUpManager.h"
#include "web/FrameBench.h"

// clang-format off
// The state comes as game-area pixels (origin bottom left); the page's script knows where that area
// sits in the page and turns them into CSS pixels, the ones touch events are given in.
EM_JS(void, kestrel_define_test_hook, (), {
    const k = Module.kestrel;
    const page = p => ({ x: k.left + p.x, y: k.top + k.height - p.y });
    window.kestrelTest = {
        state: () => {
            const s = JSON.parse(UTF8ToString(Module._kestrel_test_state()));
            for (const a of s.airplanes) Object.assign(a, page(a));
            for (const b of s.buttons) Object.assign(b, page(b));
            if (s.runway) s.runway = page(s.runway);
            if (s.touchDown) s.touchDown = page(s.touchDown);
            if (s.ad) s.ad.close = page(s.ad.close);
            return s;
        },
        saved: () => JSON.parse(UTF8ToString(Module._kestrel_test_saved())),
        plan: lastDrawn => {
            const r = JSON.parse(UTF8ToString(Module._kestrel_test_plan(lastDrawn ? 1 : 0)));
            if (r.plan) {
                r.plan.press = page(r.plan.press);
                for (const step of r.plan.steps) if (step.at) step.at = page(step.at);
            }
            return r;
        },
        over: (x, z, height) => {
            const r = JSON.parse(UTF8ToString(Module._kestrel_test_over(x, z, height)));
            if (r.at) r.at = page(r.at);
            return r;
        },
    };
});
// clang-format on

namespace {

// The simulator's planner, lent to the test: it reads the scene and plans, and its pointer is asked
// where things are on the screen, never pressed.
struct Planning {
    explicit Planning(engine::Engine& engine) : pointer(engine), traffic(engine, kSeed) {}
    static constexpr std::uint32_t kSeed = 1;
    sim::Pointer pointer;
    sim::TrafficPlanner traffic;
    // The last way handed out, until the test asks for the next one (saying whether it was drawn).
    engine::Ref<engine::GameObject> planned;
    std::optional<sim::TrafficPlanner::Record> pending;
};

struct Hook {
    engine::Engine* engine = nullptr;
    const web::FrameBench* bench = nullptr;
    frontend::AdScreen* ads = nullptr;
    std::unique_ptr<Planning> planning;
    std::string text;
};

Hook& hook() {
    static Hook h;
    return h;
}

nlohmann::json point(engine::Vec2 p) {
    return {{"x", p.x}, {"y", p.y}};
}

std::optional<engine::Vec2> screenOf(const engine::Engine& engine, const engine::Vec3& world) {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return std::nullopt;
    const engine::Vec3 s = camera->worldToScreenPoint(world, engine.screenWidth(), engine.screenHeight());
    return engine::Vec2{s.x, s.y};
}

// The window the game waits at: the manager's current one, faded in.
BaseWindow* waitingWindow(const engine::Engine& engine) {
    engine::GameObject* g = engine.find(PopUpManager::kObjectName);
    PopUpManager* manager = g ? g->getComponent<PopUpManager>() : nullptr;
    BaseWindow* w = manager ? manager->Current.get() : nullptr;
    if (!w || !w->isVisible || w->_isDeactiveted || !w->gameObject().activeInHierarchy()) return nullptr;
    if (const engine::CanvasGroup* group = w->canvasGroup.get(); group && group->alpha < 0.999f) return nullptr;
    return w;
}

// The window's buttons (with the centres of their rects) and the texts it shows.
void addButtons(engine::GameObject& node, nlohmann::json& out, nlohmann::json& texts) {
    if (!node.activeInHierarchy()) return;
    if (const auto* text = node.getComponent<engine::UiText>(); text && !text->text.empty())
        texts.push_back(text->text);
    if (node.getComponent<ButtonSound>() || node.getComponent<engine::UiButton>()) {
        if (const std::optional<engine::UiBox> box = engine::uiScreenRect(node)) {
            nlohmann::json b = point(box->center());
            b["name"] = node.name();
            out.push_back(std::move(b));
        }
    }
    for (const auto& child : node.children()) addButtons(*child, out, texts);
}

nlohmann::json savedProfile(GameManager* hub) {
    if (!hub || !hub->saver) return {{"failure", "no save storage yet"}};
    LoadResult<UserProfileCordova> loaded =
        hub->saver->TryLoad<UserProfileCordova>(DatabaseManagerMobile::TOKEN_DATA, true);
    if (loaded.failure != SaveFailure::None || !loaded.record) {
        return {{"failure", std::string(toString(loaded.failure))}, {"message", loaded.message}};
    }
    return *loaded.record;
}

const char* kindName(frontend::AdPresentation::Kind kind) {
    switch (kind) {
        case frontend::AdPresentation::Kind::Rewarded:
            return "rewarded";
        case frontend::AdPresentation::Kind::AppOpen:
            return "appOpen";
        case frontend::AdPresentation::Kind::Interstitial:
            break;
    }
    return "interstitial";
}

// The full-screen ad on screen, and where its close button is (or will be, once its countdown has run).
std::optional<nlohmann::json> adShown(const engine::Engine& engine) {
    frontend::AdScreen* ads = hook().ads;
    const std::optional<frontend::AdPresentation> shown = ads ? ads->presentation() : std::nullopt;
    if (!shown) return std::nullopt;
    const frontend::AdLayout layout = frontend::layoutAd(*shown, engine.screenWidth(), engine.screenHeight());
    return nlohmann::json{{"kind", kindName(shown->kind)},
                          {"canClose", shown->canClose},
                          {"secondsLeft", shown->secondsLeft},
                          {"close", point(layout.corner.center())}};
}

// Whether a press at `screen` would go to a banner rather than the game (with a finger's width to spare).
bool onBanner(const engine::Engine& engine, engine::Vec2 screen) {
    constexpr float kSpare = 6.0f;
    frontend::AdScreen* ads = hook().ads;
    if (!ads) return false;
    for (const frontend::AdBanner& banner : ads->banners()) {
        const engine::UiBox strip = frontend::bannerBox(banner, engine.screenWidth(), engine.screenHeight());
        const engine::UiBox spared{{strip.min.x - kSpare, strip.min.y - kSpare},
                                   {strip.max.x + kSpare, strip.max.y + kSpare}};
        if (spared.contains(screen)) return true;
    }
    return false;
}

// The points of `way` for the finger to pass, one a frame: its corners only, for the airplane flies
// straight from one drawn point to the next and a touch event takes a few frames to reach the page here.
// A corner too close to the last one put down would not become a drawn point and is left out (as the
// autopilot's finger leaves it out); the finger still ends where the way ends, over the landing zone.
std::vector<engine::Vec3> cornerSteps(const std::vector<engine::Vec3>& way) {
    std::vector<engine::Vec3> out;
    if (way.empty()) return out;
    const auto apart = [](const engine::Vec3& a, const engine::Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    out.push_back(way.front());
    for (std::size_t i = 1; i + 1 < way.size(); ++i)
        if (apart(out.back(), way[i]) >= sim::Autopilot::kFingerStep) out.push_back(way[i]);
    if (way.size() > 1) out.push_back(way.back());
    return out;
}

// The way for the airplane that needs one most, as the autopilot would choose it: where to press (on the
// airplane, where a press takes hold of it and no banner or button is), and the points the finger passes,
// one a frame, the first being the press, as world points and where they are on the screen now. When
// `lastDrawn`, the way handed out before was drawn, and the planner counts on its airplane flying it. The
// planner forgets its ways when the level is not in play (it ended, or a window is up).
nlohmann::json planText(engine::Engine& engine, bool lastDrawn) {
    Hook& h = hook();
    if (!h.planning) h.planning = std::make_unique<Planning>(engine);
    Planning& p = *h.planning;
    if (engine::GameObject* root = p.planned.get(); root && p.pending && lastDrawn) p.traffic.drawn(*root, *p.pending);
    p.planned = nullptr;
    p.pending.reset();
    nlohmann::json out{{"plan", nullptr}};
    const Board* board = engine.findObjectOfType<Board>();
    if (board) {
        out["status"] = static_cast<int>(board->levelStatus);
        out["landed"] = board->countPosadka;
        out["lost"] = board->countDeath;
    }
    if (!board || board->levelStatus != LevelStatus::PLAY || waitingWindow(engine)) {
        p.traffic.reset();
        return out;
    }
    const double now = engine.time().time;
    p.traffic.forgetTheGone();
    for (Airplane* plane : p.traffic.byUrgency(now)) {
        PathMover* mover = plane->airplane.get();
        if (!mover) continue;
        engine::GameObject& root = mover->gameObject();
        const std::optional<engine::Vec2> press = p.pointer.pressPointOn(root);
        if (!press || onBanner(engine, *press)) continue;
        const std::optional<sim::TrafficPlanner::Way> way = p.traffic.wayFor(*plane, now);
        if (!way) continue;
        nlohmann::json steps = nlohmann::json::array();
        for (const engine::Vec3& step : cornerSteps(way->points)) {
            const std::optional<engine::Vec2> at = p.pointer.screenOverSpot(step.x, step.z, way->height);
            steps.push_back({{"x", step.x}, {"z", step.z}, {"at", at ? point(*at) : nlohmann::json()}});
        }
        p.planned = &root;
        p.pending = way->record;
        out["plan"] = {{"airplane", root.objectId().index},
                       {"press", point(*press)},
                       {"height", way->height},
                       {"steps", std::move(steps)}};
        break;
    }
    return out;
}

std::string stateText(const engine::Engine& engine) {
    nlohmann::json s;
    GameManager* hub = GameManager::InstanceIfAlive();
    s["level"] = hub && hub->userData ? hub->userData->level : 0;
    s["airplanes"] = nlohmann::json::array();
    s["buttons"] = nlohmann::json::array();
    if (Board* board = engine.findObjectOfType<Board>()) {
        s["status"] = static_cast<int>(board->levelStatus);
        s["landed"] = board->countPosadka;
        s["lost"] = board->countDeath;
        for (const auto& root : board->airplanes) {
            engine::GameObject* plane = root.get();
            Airplane* airplane = plane ? plane->getComponentInChildren<Airplane>(true) : nullptr;
            PathMover* mover = airplane ? airplane->airplane.get() : nullptr;
            if (!mover) continue;
            if (const std::optional<engine::Vec2> at = screenOf(engine, mover->transform().position())) {
                nlohmann::json a = point(*at);
                a["landing"] = airplane->isIdemNaPosadky;
                a["path"] = mover->pathPoints.size();
                a["finished"] = mover->isCheckFinish;
                // Whether a press there takes hold of it: the ray meets its own collider first.
                const engine::Camera* camera = engine::Camera::main();
                const std::optional<engine::RaycastHit> hit =
                    camera ? engine.raycast(camera->screenPointToRay(*at, engine.screenWidth(), engine.screenHeight()))
                           : std::nullopt;
                a["pressable"] = hit && hit->collider && &hit->collider->gameObject() == &mover->gameObject();
                s["airplanes"].push_back(std::move(a));
            }
        }
    }
    if (const PathInput* input = engine.findObjectOfType<PathInput>()) s["drawing"] = input->ClickBiplane;
    for (Parking* parking : engine.findObjectsOfType<Parking>()) {
        engine::Vec3 centre = parking->transform().position();
        if (const auto* collider = parking->getComponent<engine::Collider>()) {
            const engine::physics::Shape shape = collider->worldShape();
            if (const auto* box = std::get_if<engine::physics::Box>(&shape)) centre = box->center;
        }
        if (const std::optional<engine::Vec2> at = screenOf(engine, centre)) s["runway"] = point(*at);
        if (engine::GameObject* touchDown = parking->_pointPosadka.get())
            if (const std::optional<engine::Vec2> at = screenOf(engine, touchDown->transform().position()))
                s["touchDown"] = point(*at);
        break;
    }
    if (BaseWindow* window = waitingWindow(engine)) {
        s["window"] = window->gameObject().name();
        s["texts"] = nlohmann::json::array();
        addButtons(window->gameObject(), s["buttons"], s["texts"]);
    }
    if (const web::FrameBench* bench = hook().bench) s["bench"] = bench->report();
    if (std::optional<nlohmann::json> ad = adShown(engine)) s["ad"] = std::move(*ad);
    return s.dump();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrel_test_state() {
    Hook& h = hook();
    h.text = h.engine ? stateText(*h.engine) : std::string("{\"airplanes\":[],\"buttons\":[]}");
    return h.text.c_str();
}

// Apart from the state: deciphering the profile takes the key derivation, far longer than a frame.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrel_test_saved() {
    Hook& h = hook();
    h.text = savedProfile(GameManager::InstanceIfAlive()).dump();
    return h.text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrel_test_plan(int lastDrawn) {
    Hook& h = hook();
    h.text = h.engine ? planText(*h.engine, lastDrawn != 0).dump() : std::string("{\"plan\":null}");
    return h.text.c_str();
}

// Where the world point (x, z) of a way planned at `height` is on the screen now, whether a path is
// being drawn and how many points it has, and the level's state.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrel_test_over(float x, float z, float height) {
    Hook& h = hook();
    nlohmann::json out{{"at", nullptr}};
    if (h.engine) {
        if (const PathInput* input = h.engine->findObjectOfType<PathInput>()) {
            out["drawing"] = input->ClickBiplane;
            out["points"] = input->points.size();
        }
        if (const Board* board = h.engine->findObjectOfType<Board>())
            out["status"] = static_cast<int>(board->levelStatus);
        if (h.planning)
            if (const std::optional<engine::Vec2> at = h.planning->pointer.screenOverSpot(x, z, height))
                out["at"] = point(*at);
    }
    h.text = out.dump();
    return h.text.c_str();
}

namespace web {

void installTestHook(engine::Engine& engine, const FrameBench* bench, frontend::AdScreen* ads) {
    hook().engine = &engine;
    hook().bench = bench;
    hook().ads = ads;
    kestrel_define_test_hook();
}

}  // namespace web
