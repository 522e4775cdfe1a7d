/*
 * Passes one GamePlatform from install() to take() through a slot shared by the whole process, and
 * assembles the desktop variant. makeDesktopPlatform() only builds and returns it; installing is
 * up to the caller.
 */
#include "game/ads/GamePlatform.h"

#include "engine/core/Engine.h"
#include "platform/adid/DesktopAdvertisingId.h"
#include "platform/ads/HouseAdNetwork.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/launcher/DesktopAppLauncher.h"

namespace {
std::unique_ptr<GamePlatform>& installed() {
    static std::unique_ptr<GamePlatform> slot;
    return slot;
}
}  // namespace

void GamePlatform::install(std::unique_ptr<GamePlatform> platform) {
    // Replaces, and so destroys, a platform that was installed but not yet taken.
    installed() = std::move(platform);
}

std::unique_ptr<GamePlatform> GamePlatform::take() {
    // Moving out leaves the slot null, so a second take() without a new install() returns null.
    return std::move(installed());
}

std::unique_ptr<GamePlatform> makeDesktopPlatform(engine::Engine& engine) {
    auto p = std::make_unique<GamePlatform>();
    p->adNetwork = platform::HouseAdNetwork::fromResources(engine.resources());
    p->analytics = platform::JsonLinesAnalytics::inDataDirectory(engine.dataDirectory());
    p->advertisingId = std::make_unique<platform::DesktopAdvertisingId>(engine.preferences());
    p->launcher = std::make_unique<platform::DesktopAppLauncher>();
    return p;
}
