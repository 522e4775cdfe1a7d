/*
 * Renders the engine's frame offscreen and saves it as numbered PNG files, with house ads drawn on
 * top through the renderer's overlay callback. The ads reach the picture by a chain from the
 * shared network to the screen to the overlay; attachAds builds it in that order and the
 * destructor takes it down from the other end. open also changes the engine's screen size, which
 * stays changed afterwards.
 */
#include "app/sim/Screenshots.h"

#include <cstdio>
#include <system_error>

#include "app/HouseAdScreen.h"
#include "engine/core/Engine.h"
#include "frontend/AdOverlay.h"
#include "frontend/SdlRenderer.h"

namespace sim {

std::string screenshotFileName(int number, std::string_view label) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%04d-", number);
    std::string name = prefix;
    // Bytes are tested one at a time, so a character of several UTF-8 bytes becomes several
    // underscores. Number 4 with the label "play level" gives "0004-play_level.png".
    for (char c : label) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += keep ? c : '_';
    }
    return name + ".png";
}

Screenshots::Screenshots(std::filesystem::path dir, std::unique_ptr<frontend::SdlRenderer> renderer)
    : dir_(std::move(dir)), renderer_(std::move(renderer)) {}

// The overlay reads the ads through the screen, so it goes first.
Screenshots::~Screenshots() {
    // The callback holds a raw pointer to the overlay, so it is cleared before the overlay is
    // destroyed.
    if (renderer_) renderer_->setOverlay({});
    overlay_.reset();
    adScreen_.reset();
}

std::unique_ptr<Screenshots> Screenshots::open(engine::Engine& engine, const std::filesystem::path& dir,
                                               std::string& failure) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        failure = "the screenshot directory " + dir.string() + " cannot be made" + (ec ? ": " + ec.message() : "");
        return nullptr;
    }
    // The canvas lays out for the picture's size, and the simulator's taps are worked out for the same.
    engine.setScreenSize(static_cast<float>(kScreenshotWidth), static_cast<float>(kScreenshotHeight));
    std::unique_ptr<frontend::SdlRenderer> renderer =
        frontend::SdlRenderer::offscreen(kScreenshotWidth, kScreenshotHeight, engine.resources());
    if (!renderer) {
        failure = "no offscreen renderer for the screenshots";
        return nullptr;
    }
    return std::unique_ptr<Screenshots>(new Screenshots(dir, std::move(renderer)));
}

platform::HouseAdNetwork* Screenshots::attachAds(GamePlatform& services) {
    auto* house = dynamic_cast<platform::HouseAdNetwork*>(services.adNetwork.get());
    // Nothing has been released yet, so services carrying another network are left as they were.
    if (!house) return nullptr;
    (void)services.adNetwork.release();
    // Ownership passes from the services to this wrapper, which goes back into the services below;
    // the pointer returned to the caller owns nothing.
    auto shared = std::make_unique<frontend::SharedHouseNetwork>(std::unique_ptr<platform::HouseAdNetwork>(house));
    adScreen_ = std::make_unique<frontend::HouseAdScreen>(shared->token());
    overlay_ = std::make_unique<frontend::AdOverlay>(*adScreen_);
    services.adNetwork = std::move(shared);
    renderer_->setOverlay([overlay = overlay_.get()](frontend::SdlRenderer& r, engine::Engine& e) {
        overlay->draw(r, e.screenWidth(), e.screenHeight());
    });
    return house;
}

bool Screenshots::take(engine::Engine& engine, std::string_view label) {
    const std::filesystem::path file = dir_ / screenshotFileName(taken_ + 1, label);
    renderer_->render(engine);
    if (!renderer_->savePng(file)) {
        lastFailure_ = "the screenshot " + file.string() + " could not be written";
        return false;
    }
    // The count rises only after a successful write, so the number of a failed picture is used
    // again by the next one.
    ++taken_;
    return true;
}

}  // namespace sim
