// A frame on the simulator's virtual clock and the house-ad network's own thread: each answer comes in
// a frame fixed by when it was asked, however the threads happen to run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "app/sim/VirtualFrame.h"
#include "engine/core/Engine.h"
#include "platform/ads/HouseAdNetwork.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

std::unique_ptr<platform::HouseAdNetwork> network() {
    platform::HouseAdConfig config;
    // Long beside a frame's work, so that an answer awaited only after the frame could never come in it.
    config.latencySeconds = 0.05;
    config.initDelaySeconds = 0.05;
    config.bannerRefreshSeconds = 0.0;
    config.seed = 3;
    platform::HouseCreative creative{
        "alpha", "alpha headline", "Play alpha", {"ads/alpha", 600, 314}, {"ads/alpha_banner", 640, 100}};
    return std::make_unique<platform::HouseAdNetwork>(config, platform::HouseCatalogue{{creative}, "ads/adinfo"});
}

class SimVirtualFrameThreadedTest : public simtest::SimDataDirTest {};

}  // namespace

TEST_F(SimVirtualFrameThreadedTest, WhatIsAskedBetweenFramesIsAnsweredInTheNextAndWhatAFrameAsksInTheOneAfter) {
    engine::Engine engine(engine::EngineOptions{KESTREL_RESOURCE_DIR, dataDir});
    std::unique_ptr<platform::HouseAdNetwork> ads = network();
    // The game takes the network's answers on the frame loop, as its ad layer does.
    std::vector<std::string> seen;
    auto onLoop = [&engine, &seen](std::string what) {
        return [&engine, &seen, what] { engine.mainThread().post([&seen, what] { seen.push_back(what); }); };
    };

    // Between frames, as the run closes an ad or the start-up initialises the network.
    ads->initialise(onLoop("initialised"));
    sim::playVirtualFrame(engine, kFrameSeconds, ads.get());
    EXPECT_EQ(seen, std::vector<std::string>{"initialised"});

    // From inside a frame, as the game asks while it runs: the frame takes no answer after its start.
    std::shared_ptr<platform::FullScreenAd> ad;
    engine.mainThread().post([&] {
        platform::FullScreenAdCallbacks callbacks;
        callbacks.onLoaded = onLoop("loaded");
        ad = ads->loadFullScreenAd(platform::AdFormat::Interstitial, "unit", {}, callbacks);
    });
    sim::playVirtualFrame(engine, kFrameSeconds, ads.get());
    EXPECT_EQ(seen, std::vector<std::string>{"initialised"});
    sim::playVirtualFrame(engine, kFrameSeconds, ads.get());
    EXPECT_EQ(seen, (std::vector<std::string>{"initialised", "loaded"}));
    ad.reset();
    ads.reset();
}
