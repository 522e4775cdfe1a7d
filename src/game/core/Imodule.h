#pragma once
// The start-up module contract: the hub subscribes to OnInit, calls init(), and starts the next module
// once OnInit is raised. A module raises OnInit exactly once, inside init() or later on the frame loop.

#include "game/core/Notification.h"

class Imodule {
public:
    virtual ~Imodule() = default;
    // Subscribe and unsubscribe go through the notification itself (add / remove).
    virtual Notification<>& OnInit() = 0;
    virtual void init() = 0;
};
