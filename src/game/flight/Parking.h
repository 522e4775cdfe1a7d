#pragma once
// The landing zone: accepts an airplane that enters it and sends it to the landing point, and pulses.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class Parking : public engine::Component {
public:
    static constexpr float kPulseGrowth = 0.1f;
    static constexpr float kPulseSeconds = 0.3f;
    static constexpr int kPulseLoops = 2;

    engine::Ref<engine::GameObject> _pointPosadka;

    void readFields(engine::FieldReader& reader) override;

protected:
    void onTriggerEnter(engine::Collider& other) override;
};
