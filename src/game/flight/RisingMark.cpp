/*
 * Turns the time lived into one 0-to-1 share each frame, which drives both the height above the
 * starting spot and the picture's alpha.
 */
#include "game/flight/RisingMark.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"

void RisingMark::start() {
    from_ = transform().position();
}

void RisingMark::update() {
    elapsed += engine().time().deltaTime;
    const float t = std::min(elapsed / kSeconds, 1.0f);
    // Rises fast, then slows: at half its life the mark is already at 0.75 of kRise.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    transform().setPosition(from_ + engine::Vec3{0.0f, 0.0f, kRise * eased});
    if (engine::SpriteRenderer* shown = picture.get()) {
        float alpha = 1.0f;
        if (t < kFadeInShare) alpha = t / kFadeInShare;
        if (t > kFadeOutFrom) alpha = (1.0f - t) / (1.0f - kFadeOutFrom);
        shown->color.a = std::clamp(alpha, 0.0f, 1.0f);
    }
    if (t >= 1.0f) engine().destroy(&gameObject());
}
