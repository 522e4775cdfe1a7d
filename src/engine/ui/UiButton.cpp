/*
 * Keeps the callback lists behind clicks and pointer presses, and the pressed state of a button.
 * click() checks the button and its groups before it hands over to UiCallbackList::invoke(), which
 * works on a snapshot but asks the live list before each call.
 */
#include "engine/ui/UiButton.h"

#include <algorithm>

#include "engine/scene/FieldReader.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

UiCallbackList::Id UiCallbackList::add(std::function<void()> callback, const void* owner) {
    // Ids count up and are not reused, so invoke() can't mistake an entry added meanwhile for a
    // removed one.
    const Id id = nextId_++;
    entries_.push_back({id, owner, std::move(callback)});
    return id;
}

bool UiCallbackList::remove(Id id) {
    const auto before = entries_.size();
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    return entries_.size() != before;
}

int UiCallbackList::removeOwner(const void* owner) {
    // Null is the default owner in add(), so matching it would remove every entry added without an
    // owner.
    if (!owner) return 0;
    return static_cast<int>(std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; }));
}

bool UiCallbackList::contains(Id id) const {
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

void UiCallbackList::invoke() {
    // A copy: a callback may change the list, and one removed by an earlier callback must not run.
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot)
        if (e.callback && contains(e.id)) e.callback();
}

bool UiButton::isInteractable() const {
    return interactable && groupStateOf(gameObject()).interactable;
}

void UiButton::click() {
    if (isActiveAndEnabled() && isInteractable()) onClick.invoke();
}

void UiButton::readFields(FieldReader& reader) {
    reader.read("interactable", interactable);
}

void UiButton::onDisable() {
    setPressed(false);
}

void UiButton::setPressed(bool pressed) {
    // onPressedChanged hears changes only; disabling an unpressed button stays silent.
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    if (onPressedChanged) onPressedChanged(pressed);
}

}  // namespace engine
