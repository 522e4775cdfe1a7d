#include "app/sim/WindowDriver.h"

#include <cstdio>
#include <string_view>

#include "app/sim/Pointer.h"
#include "engine/core/Engine.h"
#include "game/ads/AdManager.h"
#include "game/core/GameManager.h"
#include "game/level/FactoryPanel.h"
#include "game/ui/ButtonSound.h"
#include "game/ui/Loader.h"
#include "game/ui/LooseLevelPanel.h"
#include "game/ui/PopUpManager.h"
#include "game/ui/StartLevelPanel.h"

namespace sim {
namespace {

// A tap that did not take (a button's press animation runs about a third of a second) is tried again.
constexpr double kTapRetrySeconds = 3.0;

void collectButtons(engine::GameObject& node, std::vector<engine::GameObject*>& out) {
    if (!node.activeInHierarchy()) return;
    if (node.getComponent<ButtonSound>() || node.getComponent<engine::UiButton>()) out.push_back(&node);
    for (const auto& child : node.children()) collectButtons(*child, out);
}

bool isUnder(const engine::GameObject* node, const engine::GameObject* ancestor) {
    for (; node; node = node->parent())
        if (node == ancestor) return true;
    return false;
}

// What a row's choice of button sees: the window, its active buttons in template order, the run's options.
struct Choice {
    BaseWindow& window;
    std::vector<engine::GameObject*> buttons;
    const SimOptions& options;
    // The rewarded ad failed since the level was last in play.
    bool rewardFailed;

    // The button of that name in the window's template (the click lists are bound, and forgotten, when
    // the buttons start, so the names are what is left to tell the buttons apart).
    [[nodiscard]] engine::GameObject* named(std::string_view name) const {
        for (engine::GameObject* b : buttons)
            if (b->name() == name) return b;
        return nullptr;
    }
    [[nodiscard]] engine::GameObject* first() const { return buttons.empty() ? nullptr : buttons.front(); }
};

// When a window comes in a run. A run asked for no level results still answers the start-up's windows;
// a run that has its last level result still plays out the windows that follow a result (the result
// window, an offer window and its postback), and ends at the next window of another kind.
enum class Comes { AtStartUp, BeforeLevel, AfterResult };

struct WindowRow {
    const char* window;
    Comes comes;
    // Answered once per window object: every tap on an offer window reports an offer of its own.
    bool once;
    engine::GameObject* (*button)(const Choice&);
};

// The windows a run plays through, and the button tapped in each. A window that is not here ends the run.
constexpr WindowRow kWindows[] = {
    {FactoryPanel::ADS_REQUEST, Comes::AtStartUp, false,
     [](const Choice& c) { return c.named(c.options.consent == Consent::Ok ? "Ok" : "No"); }},
    {FactoryPanel::START_LEVEL_PANEL, Comes::BeforeLevel, false,
     [](const Choice& c) {
         auto* start = dynamic_cast<StartLevelPanel*>(&c.window);
         return start && start->ButtonPlay ? start->ButtonPlay.get() : c.first();
     }},
    // Past the level that cannot be built, as a player would go on.
    {FactoryPanel::LEVEL_NOT_LOADED, Comes::BeforeLevel, false, [](const Choice& c) { return c.named("Next"); }},
    {FactoryPanel::AREA_COMPLETE, Comes::AfterResult, false, [](const Choice& c) { return c.first(); }},
    {FactoryPanel::LOOSE_LEVEL, Comes::AfterResult, false,
     [](const Choice& c) -> engine::GameObject* {
         auto* lost = dynamic_cast<LooseLevelPanel*>(&c.window);
         engine::GameObject* cont = lost ? lost->buttonContinue.get() : nullptr;
         // A player who was told the ad cannot be shown gives up on it and replays the level.
         if (c.options.onLoss == OnLoss::Continue && !c.rewardFailed) return cont;
         for (engine::GameObject* b : c.buttons)
             if (!isUnder(b, cont) && !isUnder(cont, b)) return b;
         return nullptr;
     }},
    // Play on: the other button would also ask for the partner application.
    {FactoryPanel::OFFER_MORE_LEVELS, Comes::AfterResult, true, [](const Choice& c) { return c.named("Play"); }},
    {FactoryPanel::OFFER_NO_MORE_LEVELS, Comes::AfterResult, true,
     [](const Choice& c) { return c.named("OtherGame"); }},
};

const WindowRow* rowFor(std::string_view window) {
    for (const WindowRow& row : kWindows)
        if (window == row.window) return &row;
    return nullptr;
}

}  // namespace

void WindowDriver::track() {
    if (popUps_) return;
    if (engine::GameObject* g = engine_.find(PopUpManager::kObjectName)) popUps_ = g->getComponent<PopUpManager>();
}

void WindowDriver::listen(GameManager& hub) {
    // Raised at once by a "Continue" that finds no ad to show (or one that failed to show).
    if (hub.adManager)
        hub.adManager->reward.onErrorAd.add(Delegate<>::fromCallable(&rewardFailed_, [this] { rewardFailed_ = true; }));
}

bool WindowDriver::loaderVisible(const engine::Engine& engine) {
    for (const Loader* loader : engine.findObjectsOfType<Loader>())
        if (loader->isVisible) return true;
    return false;
}

BaseWindow* WindowDriver::waitingWindow() const {
    PopUpManager* manager = popUps_.get();
    BaseWindow* w = manager ? manager->Current.get() : nullptr;
    if (GameManager* h = GameManager::InstanceIfAlive();
        h && h->_popUpShow && engine::Object::isAlive(h->_popUpShowObject))
        if (auto* dialog = dynamic_cast<BaseWindow*>(h->_popUpShow)) w = dialog;
    if (!w || !w->isVisible || w->_isDeactiveted || !w->gameObject().activeInHierarchy()) return nullptr;
    if (const engine::CanvasGroup* group = w->canvasGroup.get(); group && group->alpha < 0.999f) return nullptr;
    if (loaderVisible(engine_)) return nullptr;
    return w;
}

bool WindowDriver::windowShown() const {
    return popUps_ && popUps_->Current;
}

WindowDriver::Answer WindowDriver::answer(BaseWindow& window, std::size_t results, double now) {
    const std::string name = window.gameObject().name();
    const engine::ObjectId id = window.gameObject().objectId();
    const WindowRow* row = rowFor(name);
    const bool startUp = row && row->comes == Comes::AtStartUp;
    if (!row || (options_.levels == 0 && !startUp)) return {Answer::Kind::StopHere, name};
    if (!startUp && results >= static_cast<std::size_t>(options_.levels)) {
        if (row->comes != Comes::AfterResult) return {Answer::Kind::StopHere, name};
        pastLastResult_ = true;
    }
    if (row->once && tappedOnce_.count(id.key())) return {Answer::Kind::Waited, name};
    if (id == tappedWindow_ && now - tappedAt_ < kTapRetrySeconds) return {Answer::Kind::Waited, name};

    Choice choice{window, {}, options_, rewardFailed_};
    collectButtons(window.gameObject(), choice.buttons);
    engine::GameObject* button = row->button(choice);
    if (!button) return {Answer::Kind::NoButton, name};
    if (row->once) tappedOnce_.insert(id.key());
    // A tap tried again is the same answer to the same window.
    if (!(id == tappedWindow_)) tapped_.push_back(name);
    tappedWindow_ = id;
    tappedAt_ = now;
    if (options_.trace) std::fprintf(stderr, "t=%f taps \"%s\" in \"%s\"\n", now, button->name().c_str(), name.c_str());
    if (const std::optional<engine::Vec2> at = Pointer::centreOf(*button)) {
        pointer_.down(*at);
        releaseAt_ = *at;
    }
    return {Answer::Kind::Tapped, name};
}

bool WindowDriver::releaseTap() {
    if (!releaseAt_) return false;
    pointer_.up(*releaseAt_);
    releaseAt_.reset();
    return true;
}

}  // namespace sim
