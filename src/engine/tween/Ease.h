#pragma once
// Easing curves: a progress t in [0, 1] to an eased progress, 0 at t = 0 and 1 at t = 1. The Back
// curves leave [0, 1] on purpose (that overshoot is the "pop" of windows and letters).

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The easing a tween gets when none is chosen.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// How far the Back curves swing past their ends by default (about 10 %).
inline constexpr float kDefaultOvershoot = 1.70158f;

// `overshoot` is used by the Back curves only. t outside [0, 1] is clamped.
[[nodiscard]] float evaluateEase(Ease ease, float t, float overshoot = kDefaultOvershoot);

}  // namespace engine
