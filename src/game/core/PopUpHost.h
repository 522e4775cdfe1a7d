#pragma once
// What the service hub needs of a scene's window manager and of the exit dialog it opens: the window
// manager shows a window by name at once, outside its queue, and the window tells when it has closed.

#include <string>

#include "engine/core/Object.h"
#include "game/core/Notification.h"

class IPopUp {
public:
    virtual ~IPopUp() = default;
    virtual Notification<>& onHideEvent() = 0;
    // The object whose destruction means the window is gone.
    virtual engine::Object& popUpObject() = 0;
};

class IPopUpHost {
public:
    virtual ~IPopUpHost() = default;
    // Shows the named window at once, on top; nullptr when there is no such window.
    virtual IPopUp* ShowOnly(const std::string& name) = 0;
};
