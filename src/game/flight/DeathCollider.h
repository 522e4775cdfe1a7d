#pragma once
// One border of the field: an airplane that touches it is removed at once, and the listeners hear of it.

#include "engine/scene/Component.h"
#include "game/core/Notification.h"

class DeathCollider : public engine::Component {
public:
    Notification<> OnDeath;

    void Death(engine::Collider& collision);

protected:
    void onTriggerEnter(engine::Collider& other) override;
};
