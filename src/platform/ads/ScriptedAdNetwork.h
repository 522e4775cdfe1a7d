#pragma once
// The advertising network of tests: every outcome is scripted, every request recorded.
//
// Outcomes: loads of each format take the next outcome scripted for that format (scriptLoad), then the
// format's default (success unless setDefaultLoad says otherwise). Shows likewise (scriptShow,
// setDefaultShow; the default is a show watched to the end).
//
// Delivery of the callbacks, chosen at construction:
// - Immediate: inside the call that causes them (load() calls onLoaded before it returns);
// - Manual: queued until the test calls deliverPending(), for step-by-step tests;
// - OwnThread: from a worker thread of the network, in order, like a real SDK — the test waits with
//   waitIdle().
// State (isLoaded() and the like) changes when the callback is delivered, not when it is queued.
//
// Thread-safety: every operation is safe from any thread.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace platform {

enum class ScriptedDelivery { Immediate, Manual, OwnThread };

struct ScriptedLoad {
    std::optional<AdError> error;  // none: the load fills

    [[nodiscard]] static ScriptedLoad fill() { return {}; }
    [[nodiscard]] static ScriptedLoad fail(int code, std::string message) {
        return {AdError{code, std::move(message)}};
    }
};

struct ScriptedShow {
    enum class Kind {
        Watch,       // opened, impression, reward (rewarded ads only), closed
        CloseEarly,  // opened, impression, closed: no reward
        StayOpen,    // opened, impression; the test closes it with closeShownAd()
        Fail,        // failed to show with `error`
    };
    Kind kind = Kind::Watch;
    AdError error;
    AdReward reward{"coins", 1};

    [[nodiscard]] static ScriptedShow watch(AdReward reward = {"coins", 1}) {
        return {Kind::Watch, {}, std::move(reward)};
    }
    [[nodiscard]] static ScriptedShow closeEarly() { return {Kind::CloseEarly, {}, {}}; }
    [[nodiscard]] static ScriptedShow stayOpen() { return {Kind::StayOpen, {}, {}}; }
    [[nodiscard]] static ScriptedShow fail(int code, std::string message) {
        return {Kind::Fail, AdError{code, std::move(message)}, {}};
    }
};

// One load (or banner refresh) as the network received it.
struct ScriptedRequestRecord {
    AdFormat format = AdFormat::Banner;
    std::string adUnit;
    AdRequest request;
};

struct ScriptedNativeContent {
    std::string headline = "Pelican Post";
    std::string callToAction = "Play free";
    AdImage image{"ads/pelican_post", 600, 314};
    std::string adChoicesLogo = "ads/adchoices";
};

class ScriptedAdNetwork;

namespace scripted_detail {
struct Core;
}

class ScriptedFullScreenAd final : public FullScreenAd, public std::enable_shared_from_this<ScriptedFullScreenAd> {
public:
    ScriptedFullScreenAd(std::weak_ptr<scripted_detail::Core> core, AdFormat format, std::string adUnit);

    AdFormat format() const override { return format_; }
    const std::string& adUnit() const override { return adUnit_; }
    void setCallbacks(FullScreenAdCallbacks callbacks) override;
    void load(const AdRequest& request) override;
    [[nodiscard]] bool isLoaded() const override;
    void show() override;
    void destroy() override;

    // Test driving of an ad that is on screen (ScriptedShow::stayOpen): the player closes it, having
    // earned `reward` first when given. False when the ad is not on screen.
    bool userCloses(std::optional<AdReward> reward = std::nullopt);
    // Reports a paid event for this ad.
    void paid(AdValue value);

    [[nodiscard]] bool isShowing() const;
    [[nodiscard]] bool isDestroyed() const;
    [[nodiscard]] int showCalls() const;

private:
    enum class Stage { New, Loading, Loaded, Failed, Showing, Used };
    FullScreenAdCallbacks callbacks() const;
    void deliver(std::function<void(ScriptedFullScreenAd&)> step);

    std::weak_ptr<scripted_detail::Core> core_;
    const AdFormat format_;
    const std::string adUnit_;
    mutable std::mutex mutex_;
    FullScreenAdCallbacks callbacks_;
    Stage stage_ = Stage::New;
    bool destroyed_ = false;
    int showCalls_ = 0;
};

class ScriptedBannerView final : public BannerView, public std::enable_shared_from_this<ScriptedBannerView> {
public:
    ScriptedBannerView(std::weak_ptr<scripted_detail::Core> core, std::string adUnit, BannerPosition position,
                       BannerSize size);

    const std::string& adUnit() const override { return adUnit_; }
    BannerPosition position() const override { return position_; }
    BannerSize size() const override { return size_; }
    void setCallbacks(BannerCallbacks callbacks) override;
    void load(const AdRequest& request) override;
    void refresh() override;
    [[nodiscard]] bool isLoaded() const override;
    void destroy() override;

    // The player opens the banner's ad / comes back from it.
    void click();
    void returnFromAd();
    [[nodiscard]] bool isDestroyed() const;

private:
    BannerCallbacks callbacks() const;
    void startLoad(const AdRequest& request);
    void deliver(std::function<void(ScriptedBannerView&)> step);

    std::weak_ptr<scripted_detail::Core> core_;
    const std::string adUnit_;
    const BannerPosition position_;
    const BannerSize size_;
    mutable std::mutex mutex_;
    BannerCallbacks callbacks_;
    std::optional<AdRequest> request_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

class ScriptedNativeAdLoader;

class ScriptedNativeAd final : public NativeAd {
public:
    ScriptedNativeAd(std::weak_ptr<ScriptedNativeAdLoader> loader, std::string adUnit, ScriptedNativeContent content);

    const std::string& adUnit() const override { return adUnit_; }
    const std::string& headline() const override { return content_.headline; }
    const std::string& callToAction() const override { return content_.callToAction; }
    const AdImage& image() const override { return content_.image; }
    const std::string& adChoicesLogo() const override { return content_.adChoicesLogo; }
    void registerViews(const NativeAdViews& views) override;
    void performClick(NativeViewHandle view) override;
    void destroy() override;

    [[nodiscard]] std::optional<NativeAdViews> registeredViews() const;

private:
    std::weak_ptr<ScriptedNativeAdLoader> loader_;
    const std::string adUnit_;
    const ScriptedNativeContent content_;
    mutable std::mutex mutex_;
    std::optional<NativeAdViews> views_;
    bool impressionRecorded_ = false;
    bool destroyed_ = false;
};

class ScriptedNativeAdLoader final : public NativeAdLoader,
                                     public std::enable_shared_from_this<ScriptedNativeAdLoader> {
public:
    ScriptedNativeAdLoader(std::weak_ptr<scripted_detail::Core> core, std::string adUnit);

    const std::string& adUnit() const override { return adUnit_; }
    void setCallbacks(NativeAdCallbacks callbacks) override;
    void load(const AdRequest& request) override;

    // Delivers a callback of one of this loader's ads through the network's delivery.
    void deliverAdEvent(bool impression);

private:
    NativeAdCallbacks callbacks() const;

    std::weak_ptr<scripted_detail::Core> core_;
    const std::string adUnit_;
    mutable std::mutex mutex_;
    NativeAdCallbacks callbacks_;
};

class ScriptedAdNetwork final : public AdNetwork {
public:
    explicit ScriptedAdNetwork(ScriptedDelivery delivery = ScriptedDelivery::Immediate);
    ~ScriptedAdNetwork() override;
    ScriptedAdNetwork(const ScriptedAdNetwork&) = delete;
    ScriptedAdNetwork& operator=(const ScriptedAdNetwork&) = delete;

    // ---- Scripting ----
    // Whether initialise() completes by itself (the default); otherwise completeInitialise() does it.
    void setInitialiseCompletes(bool completes);
    void completeInitialise();
    void scriptLoad(AdFormat format, ScriptedLoad outcome);
    void setDefaultLoad(AdFormat format, ScriptedLoad outcome);
    void scriptShow(AdFormat format, ScriptedShow outcome);
    void setDefaultShow(AdFormat format, ScriptedShow outcome);
    void setNativeContent(ScriptedNativeContent content);

    // ---- AdNetwork ----
    void initialise(std::function<void()> completion) override;
    [[nodiscard]] std::shared_ptr<FullScreenAd> createFullScreenAd(AdFormat format, std::string adUnit) override;
    [[nodiscard]] std::shared_ptr<BannerView> createBanner(std::string adUnit, BannerPosition position,
                                                           BannerSize size) override;
    [[nodiscard]] std::shared_ptr<NativeAdLoader> createNativeLoader(std::string adUnit) override;

    // ---- What was asked ----
    [[nodiscard]] int initialiseCalls() const;
    [[nodiscard]] std::vector<ScriptedRequestRecord> requests() const;
    [[nodiscard]] std::vector<ScriptedRequestRecord> requests(AdFormat format) const;
    [[nodiscard]] std::vector<std::shared_ptr<ScriptedFullScreenAd>> fullScreenAds() const;
    [[nodiscard]] std::vector<std::shared_ptr<ScriptedFullScreenAd>> fullScreenAds(AdFormat format) const;
    [[nodiscard]] std::vector<std::shared_ptr<ScriptedBannerView>> banners() const;
    [[nodiscard]] std::vector<std::shared_ptr<ScriptedNativeAdLoader>> nativeLoaders() const;

    // ---- Driving ----
    // The full-screen ad on screen (ScriptedShow::stayOpen) is closed by the player; see
    // ScriptedFullScreenAd::userCloses. False when none is on screen.
    bool closeShownAd(std::optional<AdReward> reward = std::nullopt);
    // Manual delivery: runs the queued callbacks in order, including those they queue; returns how many.
    std::size_t deliverPending();
    [[nodiscard]] std::size_t pendingCallbacks() const;
    // OwnThread delivery: waits until the worker has delivered everything queued.
    bool waitIdle(std::chrono::steady_clock::duration timeout = std::chrono::seconds(10)) const;
    // OwnThread delivery: the thread the callbacks come from (default id otherwise).
    [[nodiscard]] std::thread::id callbackThreadId() const;

private:
    std::shared_ptr<scripted_detail::Core> core_;
};

}  // namespace platform
