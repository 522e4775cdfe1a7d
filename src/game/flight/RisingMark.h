#pragma once
// A picture that rises up the screen and fades away, then removes its object: the "+1" of a landing.
// It moves toward the top of the screen (the field's +z) in game time, so a paused game holds it.

#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"

class RisingMark : public engine::Component {
public:
    static constexpr float kSeconds = 1.1f;
    static constexpr float kRise = 3.0f;          // world units
    static constexpr float kFadeInShare = 0.15f;  // of its life: it appears, holds, then fades
    static constexpr float kFadeOutFrom = 0.55f;

    engine::Ref<engine::SpriteRenderer> picture;
    float elapsed = 0.0f;

protected:
    void start() override;
    void update() override;

private:
    engine::Vec3 from_;
};
