#pragma once
// Elements that react to the pointer: buttons with a click list, and pointer-down triggers.
// UiEventSystem decides which one a press reaches (UiEventSystem.h).

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

// A list of callbacks without arguments. Each added callback gets an id to remove it by; callbacks
// added with an owner can all be removed by that owner at once (a window dropping its handlers).
// Invoking calls the callbacks present when the call began, skipping any removed meanwhile, so a
// callback may add or remove entries (itself included) safely.
class UiCallbackList {
public:
    using Id = std::uint64_t;

    Id add(std::function<void()> callback, const void* owner = nullptr);
    // true when there was such an entry.
    bool remove(Id id);
    // How many were removed.
    int removeOwner(const void* owner);
    void clear() { entries_.clear(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    void invoke();

private:
    struct Entry {
        Id id;
        const void* owner;
        std::function<void()> callback;
    };
    [[nodiscard]] bool contains(Id id) const;

    std::vector<Entry> entries_;
    Id nextId_ = 1;
};

// Clicks when the pointer goes down and comes up again over the same button.
class UiButton : public Component {
public:
    bool interactable = true;
    UiCallbackList onClick;
    // Told when the pressed look should start (true) or end (false): the press went down on the button,
    // or it ended by a release anywhere or by the button going away.
    std::function<void(bool pressed)> onPressedChanged;

    // Between the pointer going down on it and coming up anywhere; for the renderer's pressed look.
    [[nodiscard]] bool isPressed() const { return pressed_; }
    // Its own flag and every CanvasGroup above it allow presses.
    [[nodiscard]] bool isInteractable() const;
    // Invokes onClick as a real click would (the simulator and tests of handlers).
    void click();

    void readFields(FieldReader& reader) override;

protected:
    void onDisable() override;

private:
    friend class UiEventSystem;
    void setPressed(bool pressed);
    bool pressed_ = false;
};

// Calls its list when the pointer goes down over it (before any click; whether or not it comes up).
// It fires whatever the interactable flags of groups say: callers that must not react during a fade
// check their own state.
class PointerTrigger : public Component {
public:
    UiCallbackList onPointerDown;
};

}  // namespace engine
