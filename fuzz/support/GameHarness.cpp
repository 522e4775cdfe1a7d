#include "GameHarness.h"

#include <memory>

#include "game/ads/GamePlatform.h"
#include "game/core/GameManager.h"
#include "game/flight/FlightComponents.h"
#include "game/level/LevelComponents.h"
#include "game/sound/SoundComponents.h"
#include "game/startup/Preloader.h"
#include "game/startup/StartupComponents.h"
#include "game/ui/UiComponents.h"
#include "platform/referrer/ScriptedInstallReferrer.h"

namespace fuzz {

namespace {
constexpr double kFrame = 1.0 / 60.0;
// The hub's modules answer within a few frames; this is far beyond.
constexpr int kStartFrames = 600;
}  // namespace

GameHarness::GameHarness(const std::filesystem::path& dataDirectory)
    : engine_(engine::EngineOptions{KESTREL_RESOURCE_DIR, dataDirectory}) {
    engine::ComponentRegistry& registry = engine_.components();
    registerFlightComponents(registry);
    registerLevelComponents(registry);
    registerUiComponents(registry);
    registerSoundComponents(registry);
    registerStartupComponents(registry);

    makeScriptedPlatform().install();
    Preloader::installReferrerProvider(
        std::make_unique<platform::ScriptedInstallReferrer>(platform::ScriptedInstallReferrer::error("no referrer")));

    GameManager& hub = GameManager::Instance();
    engine_.dontDestroyOnLoad(hub.gameObject());
    hub.init();
    for (int i = 0; i < kStartFrames && !hub.isInit; ++i) engine_.tick(kFrame);
}

GameHarness::~GameHarness() {
    // Whatever this input did not take must not reach the next one.
    Preloader::installReferrerProvider(nullptr);
    (void)GamePlatform::take();
}

void GameHarness::frames(int count, double seconds) {
    for (int i = 0; i < count; ++i) engine_.tick(seconds);
}

}  // namespace fuzz
