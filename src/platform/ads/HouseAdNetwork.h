#pragma once
// The desktop advertising network: it serves our studio's own cross-promotion creatives, packaged under
// resources/ads, and behaves like a mobile ad SDK — it answers after a latency, from its own worker
// thread, fills or fails by the packaged config ("ads/network"), and keeps one full-screen ad "on
// screen" at a time for the front end to draw.
//
// Full-screen ads on the desktop: show() puts the ad into the presenting state. The front end (or the
// simulator, or a test) draws currentPresentation() with its countdown, calls advancePresentation() with
// the real time that passed, and closePresentation() when the player presses close.
// - Rewarded: the countdown runs down to the reward (reward_seconds). Close is allowed at any time; a
//   close after the countdown has run out calls onRewardEarned and then onClosed (reward first, as the
//   mobile SDKs do); an earlier close calls onClosed only.
// - Interstitial and app-open: the countdown runs down to the moment the close button appears
//   (close_delay_seconds); closePresentation() before that is refused.
// Each show calls onOpened and then onImpression.
//
// Banners reload by themselves every banner_refresh_seconds (0: never); each refresh that fills calls
// onLoaded again, one that fails calls onFailedToLoad and keeps the previous creative on screen.
//
// Callbacks: on the network's worker thread (callbackThreadId()), as the top of AdNetwork.h describes.
// The destructor drops pending answers and joins the thread: no callback comes after it has returned. It
// must not run inside one of the network's own callbacks.

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace engine {
class Resources;
}

namespace platform {

struct HouseAdConfig {
    // Share of loads that get a creative (0..1); the rest fail with kNoFill.
    double fillRate = 1.0;
    // Seconds between a load and its answer.
    double latencySeconds = 0.3;
    // Share of loads that fail with kNetworkError before the fill is even considered.
    double loadFailureRate = 0.0;
    // Share of shows of a loaded ad that fail with kInternalError.
    double showFailureRate = 0.0;
    // Seconds between initialise() and its completion.
    double initDelaySeconds = 0.1;
    // Seconds a rewarded ad must stay on screen to earn its reward.
    double rewardSeconds = 5.0;
    // Seconds before an interstitial or app-open ad may be closed.
    double closeDelaySeconds = 3.0;
    // Seconds between banner refreshes; 0 turns refreshing off.
    double bannerRefreshSeconds = 60.0;
    std::string rewardType = "continue";
    std::int64_t rewardAmount = 1;
    // Fixed seed for the fill and failure draws; none: a random seed.
    std::optional<std::uint32_t> seed;

    // The longest delay a config may ask for; no player sits through more.
    static constexpr double kMaxSeconds = 3600.0;

    // Reads the keys fill_rate, latency_seconds, load_failure_rate, show_failure_rate, init_delay_seconds,
    // reward_seconds, close_delay_seconds, banner_refresh_seconds, reward_type, reward_amount, seed. A
    // missing key keeps its default; a value of the wrong kind or out of range (a rate outside 0..1,
    // seconds past kMaxSeconds) is logged and replaced by the default; negative seconds become 0.
    [[nodiscard]] static HouseAdConfig fromJson(const nlohmann::json& json);
    // The packaged config at `path`; the defaults, with a warning, when it is missing.
    [[nodiscard]] static HouseAdConfig load(engine::Resources& resources, std::string_view path = "ads/network");
};

struct HouseCreative {
    std::string id;
    std::string headline;
    std::string callToAction;
    // The large picture: full-screen and native ads.
    AdImage image;
    // The strip for banners.
    AdImage banner;

    bool operator==(const HouseCreative&) const = default;
};

struct HouseCatalogue {
    std::vector<HouseCreative> creatives;
    std::string adChoicesLogo;

    // {"adchoices": path, "creatives": [{"id", "headline", "call_to_action", "image": {"path", "width",
    // "height"}, "banner": {...}}]}. An incomplete creative is logged and left out: a text missing or
    // empty, or a picture without a path or less than one pixel wide or high.
    [[nodiscard]] static HouseCatalogue fromJson(const nlohmann::json& json);
    // The packaged index at `path`; empty, with a warning, when it is missing (every load then fails
    // with kNoFill).
    [[nodiscard]] static HouseCatalogue load(engine::Resources& resources, std::string_view path = "ads/creatives");
};

// What the front end draws while a full-screen ad is on screen.
struct HousePresentation {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnit;
    HouseCreative creative;
    double elapsedSeconds = 0.0;
    // Seconds until the reward is earned (rewarded) or until the close button appears (others); 0 once
    // that moment has come.
    double secondsLeft = 0.0;
    bool canClose = false;
    // Rewarded only: the countdown has run out, so closing now pays the reward.
    bool rewardEarned = false;
};

// A banner that is loaded and not destroyed, for the front end to draw.
struct HouseBanner {
    std::weak_ptr<BannerView> view;
    std::string adUnit;
    BannerPosition position = BannerPosition::Bottom;
    HouseCreative creative;
};

class HouseAdNetwork final : public AdNetwork {
public:
    HouseAdNetwork(HouseAdConfig config, HouseCatalogue catalogue);
    ~HouseAdNetwork() override;
    HouseAdNetwork(const HouseAdNetwork&) = delete;
    HouseAdNetwork& operator=(const HouseAdNetwork&) = delete;

    // The network with the packaged config and creatives. Call on the frame-loop thread (Resources is
    // not locked); the network itself is then safe from any thread.
    [[nodiscard]] static std::unique_ptr<HouseAdNetwork> fromResources(engine::Resources& resources);

    [[nodiscard]] HouseAdConfig config() const;
    // Applies to the draws and delays that come after the call (the simulator's --ads fill|nofill).
    void setConfig(HouseAdConfig config);

    void initialise(std::function<void()> completion) override;
    [[nodiscard]] std::shared_ptr<FullScreenAd> createFullScreenAd(AdFormat format, std::string adUnit) override;
    [[nodiscard]] std::shared_ptr<BannerView> createBanner(std::string adUnit, BannerPosition position,
                                                           BannerSize size) override;
    [[nodiscard]] std::shared_ptr<NativeAdLoader> createNativeLoader(std::string adUnit) override;

    // ---- Driver for the front end, the simulator and tests (any thread) ----
    [[nodiscard]] std::optional<HousePresentation> currentPresentation() const;
    void advancePresentation(double realSeconds);
    // False when nothing is on screen or its close button has not appeared yet.
    bool closePresentation();

    [[nodiscard]] std::vector<HouseBanner> visibleBanners() const;
    // The player opens the banner's ad, and comes back from it. False when `view` is not a loaded banner
    // of this network.
    bool clickBanner(const BannerView& view);
    bool returnFromBanner(const BannerView& view);

    [[nodiscard]] std::thread::id callbackThreadId() const;
    // Blocks until no answer is pending (banner refresh timers count as pending), or the time-out.
    bool waitIdle(std::chrono::steady_clock::duration timeout) const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace platform
