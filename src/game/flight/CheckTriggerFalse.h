#pragma once
// A zone where landing is refused: an airplane inside it cannot be accepted by the landing zone.

#include "engine/scene/Component.h"

class CheckTriggerFalse : public engine::Component {
protected:
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};
