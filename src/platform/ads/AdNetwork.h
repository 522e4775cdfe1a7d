#pragma once
// Our own face of an advertising network: what the ad manager and the ad controllers call, and nothing
// more. Two implementations: HouseAdNetwork (desktop, our own cross-promotion creatives) and
// ScriptedAdNetwork (tests).
//
// Threading — read this before writing a caller:
// - Every callback in this file is called on the network's thread, never on the frame-loop thread (the
//   scripted network can be told to call synchronously instead, to test both). A callback that touches
//   windows, scene objects or the player's profile must hop to the frame loop (engine::MainThreadQueue)
//   itself; the network never posts there.
// - Every operation here is safe from any thread, so a callback may start the next load directly.
// - Callbacks are called without any lock of the network held, so they may call back into it.
// - An ad object that has been destroyed (destroy(), or its last shared_ptr dropped) gets no further
//   callbacks; neither does anything once the network itself is destroyed.
//
// Callbacks may be left empty; an empty callback is skipped.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ads/AppStateNotifier.h"

namespace platform {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen, Native };

[[nodiscard]] std::string_view toString(AdFormat format);

[[nodiscard]] constexpr bool isFullScreen(AdFormat format) {
    return format == AdFormat::Interstitial || format == AdFormat::Rewarded || format == AdFormat::AppOpen;
}

// What a network does with each callback it delivers: an empty one is skipped.
template <class Callback, class... Args>
void callIfSet(const Callback& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}

// Extras ride along with a request as text pairs; the consent answer travels as {"npa", "1"}.
struct AdRequest {
    std::map<std::string, std::string> extras;

    bool operator==(const AdRequest&) const = default;
};

struct AdError {
    // The codes follow the usual mobile ad SDK numbering so that the logged codes read familiar.
    static constexpr int kInternalError = 0;
    static constexpr int kInvalidRequest = 1;
    static constexpr int kNetworkError = 2;
    static constexpr int kNoFill = 3;
    // show() of an ad that has not loaded.
    static constexpr int kNotReady = 4;
    // show() of an ad that was already shown once: full-screen ads are single-use.
    static constexpr int kAdReused = 5;
    // show() while another full-screen ad is on screen.
    static constexpr int kAnotherAdShowing = 6;

    int code = kInternalError;
    std::string message;

    bool operator==(const AdError&) const = default;
};

struct AdReward {
    std::string type;
    std::int64_t amount = 0;

    bool operator==(const AdReward&) const = default;
};

// Estimated earnings of one impression.
struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

// A picture the front end draws: a resource path without extension (see engine::Resources) and the size
// it was made for, in pixels.
struct AdImage {
    std::string path;
    int width = 0;
    int height = 0;

    bool operator==(const AdImage&) const = default;
};

// ---- Full-screen ads: interstitial, rewarded, app-open ----------------------------------------------

// Called on the network's thread (see the top of this file).
struct FullScreenAdCallbacks {
    std::function<void()> onLoaded;
    std::function<void(const AdError&)> onFailedToLoad;
    // The ad's full-screen content is on screen.
    std::function<void()> onOpened;
    std::function<void(const AdError&)> onFailedToShow;
    // Rewarded ads only; comes before onClosed.
    std::function<void(const AdReward&)> onRewardEarned;
    // The player dismissed the full-screen content.
    std::function<void()> onClosed;
    std::function<void()> onImpression;
    std::function<void(const AdValue&)> onPaid;
};

// One ad of one format for one ad unit. It loads once and shows once; the next ad is a new object.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;

    [[nodiscard]] virtual AdFormat format() const = 0;
    [[nodiscard]] virtual const std::string& adUnit() const = 0;

    // Replaces the callbacks; callbacks already on their way use the new ones.
    virtual void setCallbacks(FullScreenAdCallbacks callbacks) = 0;

    // Answered by onLoaded or onFailedToLoad. A second load of the same object fails with
    // kInvalidRequest.
    virtual void load(const AdRequest& request) = 0;

    // True between onLoaded and show().
    [[nodiscard]] virtual bool isLoaded() const = 0;

    // Answered by onOpened (then onImpression, ...) or onFailedToShow.
    virtual void show() = 0;

    // No callback of this ad is called any more; an ad on screen is taken off it.
    virtual void destroy() = 0;
};

// ---- Banner -----------------------------------------------------------------------------------------

enum class BannerPosition { Top, Bottom };

// FullWidthAdaptive: the screen's full width, the height chosen by the network.
enum class BannerSize { FullWidthAdaptive };

// Called on the network's thread.
struct BannerCallbacks {
    // Also after every refresh that brings a new creative.
    std::function<void()> onLoaded;
    std::function<void(const AdError&)> onFailedToLoad;
    // The player opened the banner's ad.
    std::function<void()> onOpened;
    // The player came back from it.
    std::function<void()> onClosed;
    std::function<void()> onImpression;
    std::function<void(const AdValue&)> onPaid;
};

class BannerView {
public:
    virtual ~BannerView() = default;

    [[nodiscard]] virtual const std::string& adUnit() const = 0;
    [[nodiscard]] virtual BannerPosition position() const = 0;
    [[nodiscard]] virtual BannerSize size() const = 0;

    virtual void setCallbacks(BannerCallbacks callbacks) = 0;
    // Answered by onLoaded or onFailedToLoad. Loading again replaces the creative.
    virtual void load(const AdRequest& request) = 0;
    // Loads a new creative with the last request, as the network's own refresh timer does. Ignored
    // before the first load.
    virtual void refresh() = 0;
    [[nodiscard]] virtual bool isLoaded() const = 0;
    // Takes the banner off the screen; no callback of it is called any more.
    virtual void destroy() = 0;
};

// ---- Native ads -------------------------------------------------------------------------------------

// The front end's handles of the views an ad is laid out in; the network only keeps them to tell which
// view was clicked.
using NativeViewHandle = std::uint64_t;

struct NativeAdViews {
    NativeViewHandle headline = 0;
    NativeViewHandle callToAction = 0;
    NativeViewHandle image = 0;
    NativeViewHandle adChoices = 0;
};

class NativeAd {
public:
    virtual ~NativeAd() = default;

    [[nodiscard]] virtual const std::string& adUnit() const = 0;
    [[nodiscard]] virtual const std::string& headline() const = 0;
    [[nodiscard]] virtual const std::string& callToAction() const = 0;
    [[nodiscard]] virtual const AdImage& image() const = 0;
    // Resource path of the AdChoices logo that must be drawn with the ad.
    [[nodiscard]] virtual const std::string& adChoicesLogo() const = 0;

    // The ad is laid out in these views and visible: the impression is recorded (once per ad).
    virtual void registerViews(const NativeAdViews& views) = 0;
    // The front end reports a click on one of the registered views; clicks on other views are ignored.
    virtual void performClick(NativeViewHandle view) = 0;
    // No callback for this ad is called any more.
    virtual void destroy() = 0;
};

// Called on the network's thread.
struct NativeAdCallbacks {
    std::function<void(std::shared_ptr<NativeAd>)> onLoaded;
    std::function<void(const AdError&)> onFailedToLoad;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
};

class NativeAdLoader {
public:
    virtual ~NativeAdLoader() = default;

    [[nodiscard]] virtual const std::string& adUnit() const = 0;
    virtual void setCallbacks(NativeAdCallbacks callbacks) = 0;
    // Each load is answered by onLoaded with a new ad, or by onFailedToLoad.
    virtual void load(const AdRequest& request) = 0;
};

// ---- The network ------------------------------------------------------------------------------------

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    // Starts the network; `completion` is called once, on the network's thread. Ads may be created and
    // loaded before it has come, as with the mobile SDKs.
    virtual void initialise(std::function<void()> completion) = 0;

    // `format` must be a full-screen one; any other gives an ad whose load fails with kInvalidRequest.
    [[nodiscard]] virtual std::shared_ptr<FullScreenAd> createFullScreenAd(AdFormat format, std::string adUnit) = 0;
    [[nodiscard]] virtual std::shared_ptr<BannerView> createBanner(std::string adUnit, BannerPosition position,
                                                                   BannerSize size) = 0;
    [[nodiscard]] virtual std::shared_ptr<NativeAdLoader> createNativeLoader(std::string adUnit) = 0;

    // Create, register the callbacks, load: the usual sequence in one call.
    std::shared_ptr<FullScreenAd> loadFullScreenAd(AdFormat format, std::string adUnit, const AdRequest& request,
                                                   FullScreenAdCallbacks callbacks);

    // The network's application-state notifier (foreground/background).
    [[nodiscard]] AppStateNotifier& appState() { return appState_; }

private:
    AppStateNotifier appState_;
};

}  // namespace platform
