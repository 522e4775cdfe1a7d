#pragma once
// The first scene's only behaviour: wait a moment on real time, so a paused or slowed game clock can
// never keep the player on the splash, then load the preloader scene.

#include "engine/scene/Component.h"
#include "engine/tween/TweenService.h"

class Splash : public engine::Component {
public:
    static constexpr const char* kSceneName = "Splash";
    static constexpr const char* kNextScene = "Preloader";
    static constexpr float kWaitSeconds = 3.0f;

protected:
    void start() override;
};
