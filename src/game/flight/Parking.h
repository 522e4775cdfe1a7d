#pragma once
// The landing zone: accepts an airplane that enters it and sends it to the landing point, and pulses.
// "pathColor" (scenery data) is the runway's colour that a path drawn into the zone takes, so the player
// sees the airplane will be accepted.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class Parking : public engine::Component {
public:
    static constexpr float kPulseGrowth = 0.1f;
    static constexpr float kPulseSeconds = 0.3f;
    static constexpr int kPulseLoops = 2;

    engine::Ref<engine::GameObject> _pointPosadka;
    engine::Color pathColor{0.3f, 0.85f, 0.4f, 1.0f};

    void readFields(engine::FieldReader& reader) override;

protected:
    void onTriggerEnter(engine::Collider& other) override;
};
