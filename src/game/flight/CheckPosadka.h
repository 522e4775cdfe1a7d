#pragma once
// The trigger at the landing point: removes an airplane that is on its landing approach. The landing
// was counted when the airplane was accepted, so nothing is sent here.

#include "engine/scene/Component.h"

class CheckPosadka : public engine::Component {
protected:
    void onTriggerEnter(engine::Collider& other) override;
};
