// Fuzz target: the house-ad network's packaged configuration ("ads/network") and creative descriptions
// ("ads/creatives") read by HouseAdConfig.fromJson and HouseCatalogue.fromJson from one JSON document,
// and a network made from what they give, asked for every kind of ad.
//
// Properties: the shares are numbers from 0 to 1; every delay is a number of seconds from 0 to
// an hour (HouseAdConfig::kMaxSeconds);
// every creative that is taken has its texts and two pictures of a positive size; a network made from
// them starts, loads and is destroyed without fault, and when it answers at once its full-screen ad shows
// and closes.

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/ads/HouseAdNetwork.h"
#include "support/FuzzSupport.h"

namespace {

void requireShare(double value, const char* what) {
    fuzz::require(std::isfinite(value) && value >= 0.0 && value <= 1.0, what);
}

void requireSeconds(double value, const char* what) {
    fuzz::require(std::isfinite(value) && value >= 0.0 && value <= platform::HouseAdConfig::kMaxSeconds, what);
}

void requirePicture(const platform::AdImage& image) {
    fuzz::require(!image.path.empty() && image.width > 0 && image.height > 0,
                  "a creative's pictures have a path and a positive size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(data, data + size);
    } catch (const nlohmann::json::exception&) {
        return 0;  // the resources give the readers no document then
    }
    const platform::HouseAdConfig config = platform::HouseAdConfig::fromJson(json);
    const platform::HouseCatalogue catalogue = platform::HouseCatalogue::fromJson(json);

    requireShare(config.fillRate, "fill_rate is a share");
    requireShare(config.loadFailureRate, "load_failure_rate is a share");
    requireShare(config.showFailureRate, "show_failure_rate is a share");
    requireSeconds(config.latencySeconds, "latency_seconds is a delay");
    requireSeconds(config.initDelaySeconds, "init_delay_seconds is a delay");
    requireSeconds(config.rewardSeconds, "reward_seconds is a delay");
    requireSeconds(config.closeDelaySeconds, "close_delay_seconds is a delay");
    requireSeconds(config.bannerRefreshSeconds, "banner_refresh_seconds is a delay");
    for (const platform::HouseCreative& creative : catalogue.creatives) {
        fuzz::require(!creative.id.empty() && !creative.headline.empty() && !creative.callToAction.empty(),
                      "a creative has its texts");
        requirePicture(creative.image);
        requirePicture(creative.banner);
    }

    platform::HouseAdNetwork network(config, catalogue);
    network.initialise(nullptr);
    const std::shared_ptr<platform::FullScreenAd> rewarded =
        network.createFullScreenAd(platform::AdFormat::Rewarded, "house-rewarded");
    rewarded->load({});
    network.createNativeLoader("house-native")->load({});
    if (config.latencySeconds == 0.0 && config.initDelaySeconds == 0.0 &&
        network.waitIdle(std::chrono::milliseconds(500)) && rewarded->isLoaded()) {
        rewarded->show();
        if (network.waitIdle(std::chrono::milliseconds(500))) {
            network.advancePresentation(config.rewardSeconds);
            if (const auto shown = network.currentPresentation()) {
                fuzz::require(shown->secondsLeft == 0.0 && shown->canClose, "a rewarded ad can be closed once earned");
                fuzz::require(network.closePresentation(), "a rewarded ad closes");
            }
        }
    }
    const std::shared_ptr<platform::BannerView> banner =
        network.createBanner("house-banner", platform::BannerPosition::Bottom, platform::BannerSize::FullWidthAdaptive);
    banner->load({});
    return 0;
}
