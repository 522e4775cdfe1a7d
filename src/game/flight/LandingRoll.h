#pragma once
// The moment of a landing. When an accepted airplane is removed (at the landing point, or cleared from
// the field when its landing wins the level), a stand-in with its picture takes its place and rolls on
// along the runway's centre line for about a second: it slows down from the airplane's speed to a stop,
// settles onto the centre line and the runway's heading, shrinks as it touches down and fades away. A
// "+1" (RisingMark) rises from the runway where the roll starts, and the landing sound plays.
//
// Pure show: the landing was counted when the airplane was accepted, the airplane is removed when it is
// today, and the stand-in has no collider, no mover and no part in play. It runs in game time.
//
// The runway's centre line is the line through the landing point of the nearest landing zone (Parking),
// in the direction from the zone's centre to that point: the way in. Without a landing zone the stand-in
// rolls straight on.

#include "engine/math/Math.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
}

class LandingRoll : public engine::Component {
public:
    static constexpr const char* kObjectName = "LandingRoll";
    static constexpr const char* kMarkObjectName = "PlusOne";
    static constexpr const char* kMarkSprite = "art/field/plus_one";
    static constexpr engine::Vec2 kMarkSize{2.6f, 1.7f};
    static constexpr int kMarkOrder = 45;  // above the airplanes and the explosions
    static constexpr float kSeconds = 1.0f;
    static constexpr float kEndScale = 0.55f;
    // Share of the roll over which it reaches the centre line and the runway's heading.
    static constexpr float kSettleShare = 0.6f;
    static constexpr float kFadeFrom = 0.7f;

    // Makes the stand-in for the airplane whose root object is `airplaneRoot`, where it is now, and the
    // "+1". Nothing for an airplane without a picture or one that is crashing (its body is no longer
    // kinematic). Returns the stand-in's component.
    static LandingRoll* play(engine::GameObject& airplaneRoot);

    // The roll, set by play(): from `from` on, along `direction` (flat, unit) for `distance`, drifting
    // by `-offset` onto the centre line.
    engine::Vec3 from;
    engine::Vec3 direction{0, 0, 1};
    engine::Vec3 offset;
    float distance = 0.0f;
    engine::Quat startRotation;
    engine::Quat endRotation;
    engine::Vec3 startScale{1, 1, 1};
    float startAlpha = 1.0f;
    float elapsed = 0.0f;
    engine::Ref<engine::SpriteRenderer> picture;

protected:
    void update() override;

private:
    void place(float t);
};
