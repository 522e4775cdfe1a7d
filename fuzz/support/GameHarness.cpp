#include "GameHarness.h"

#include <memory>

#include "game/GameSetup.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "platform/referrer/ScriptedInstallReferrer.h"

namespace fuzz {

namespace {
constexpr double kFrame = 1.0 / 60.0;
// The hub's modules answer within a few frames; this is far beyond.
constexpr int kStartFrames = 600;
}  // namespace

GameHarness::GameHarness(const std::filesystem::path& dataDirectory)
    : engine_(engine::EngineOptions{KESTREL_RESOURCE_DIR, dataDirectory}) {
    registerGameComponents(engine_.components());

    ScriptedPlatform services = makeScriptedPlatform();
    services.bundle->referrer =
        std::make_unique<platform::ScriptedInstallReferrer>(platform::ScriptedInstallReferrer::error("no referrer"));
    services.install();

    GameManager& hub = GameManager::Instance();
    engine_.dontDestroyOnLoad(hub.gameObject());
    hub.init();
    for (int i = 0; i < kStartFrames && !hub.isInit; ++i) engine_.tick(kFrame);
}

GameHarness::~GameHarness() {
    // Whatever this input did not take must not reach the next one.
    (void)GamePlatform::take();
}

void GameHarness::frames(int count, double seconds) {
    for (int i = 0; i < count; ++i) engine_.tick(seconds);
}

}  // namespace fuzz
