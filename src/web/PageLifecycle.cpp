/*
 * Turns page visibility changes and departure into calls on whichever hooks are set.
 */
#include "web/PageLifecycle.h"

namespace web {

void PageLifecycle::keep() {
    if (hooks_.saveProfile) hooks_.saveProfile();
    if (hooks_.writeBack) hooks_.writeBack();
}

void PageLifecycle::visibilityChanged(bool visible) {
    // visible_ starts true, so a first call with true does nothing.
    if (visible == visible_) return;
    visible_ = visible;
    if (hooks_.applicationVisible) hooks_.applicationVisible(visible);
    if (!visible) keep();
}

void PageLifecycle::leaving() {
    // Saves again even if hiding just did.
    keep();
}

}  // namespace web
