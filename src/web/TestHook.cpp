#include "web/TestHook.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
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
            return s;
        },
        saved: () => JSON.parse(UTF8ToString(Module._kestrel_test_saved())),
    };
});
// clang-format on

namespace {

struct Hook {
    engine::Engine* engine = nullptr;
    const web::FrameBench* bench = nullptr;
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

namespace web {

void installTestHook(engine::Engine& engine, const FrameBench* bench) {
    hook().engine = &engine;
    hook().bench = bench;
    kestrel_define_test_hook();
}

}  // namespace web
