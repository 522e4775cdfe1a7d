/*
 * Simulates an ad network in process, drawing creatives from a catalogue and producing delays,
 * failures and rewards as a config sets them. Full-screen ads, banners and native loaders share
 * one Core, held weakly, so they fall silent once the network is gone. A load posts a delayed step
 * to Core's worker; that step draws a creative or an error and calls the listener on the worker
 * thread. A shown full-screen ad becomes Core's single presentation, which the caller moves on
 * with advancePresentation() and ends with closePresentation(). Callbacks run with no lock held,
 * so they may call back into the ads.
 */
#include "platform/ads/HouseAdNetwork.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <variant>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "platform/ads/TimedWorker.h"

namespace platform {

namespace {

using Json = nlohmann::json;
using Duration = TimedWorker::Clock::duration;

// Converts to the worker clock's ticks, so 0.25 becomes 250 ms. A negative value counts as 0.
Duration seconds(double s) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

// The target keeps its default when the key is absent and also, with a warning, when the value is
// unusable. 1.5 is refused, not cut down to 1; 0 and 1 themselves pass.
void readRate(const Json& json, const char* key, double& target) {
    if (!json.contains(key)) return;
    // operator[] on a const json is undefined for a missing key, so the contains() test has to
    // come first.
    const Json& value = json[key];
    if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 1.0) {
        engine::log::warning(std::string("House ad config: \"") + key + "\" must be a number from 0 to 1; using " +
                             std::to_string(target));
        return;
    }
    target = value.get<double>();
}

// The two ends are treated differently: a value above kMaxSeconds is refused with a warning and
// the default stays, while a negative one is accepted as 0, so -3 gives 0 without a warning.
void readSeconds(const Json& json, const char* key, double& target) {
    if (!json.contains(key)) return;
    const Json& value = json[key];
    // Far past the limit, seconds could not even be turned into a time of the worker's clock.
    if (!value.is_number() || value.get<double>() > HouseAdConfig::kMaxSeconds) {
        engine::log::warning(std::string("House ad config: \"") + key + "\" must be a number of seconds up to " +
                             std::to_string(static_cast<int>(HouseAdConfig::kMaxSeconds)) + "; using " +
                             std::to_string(target));
        return;
    }
    target = std::max(0.0, value.get<double>());
}

// A whole number of pixels from 1 up that an int holds, or none.
std::optional<int> readPixels(const Json& json, const char* key) {
    const auto it = json.find(key);
    // A value written as 300.0 is held as floating point and refused, although it is whole; 300
    // passes.
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    // Unsigned first: a number past the signed range must not wrap into it.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
    const auto pixels = it->get<std::int64_t>();
    // Negative numbers are stored as signed and get past the unsigned test, so -5 is stopped here,
    // as is 0.
    if (pixels < 1 || pixels > INT_MAX) return std::nullopt;
    return static_cast<int>(pixels);
}

// A picture that can be drawn: a path and a size of at least one pixel each way.
std::optional<AdImage> readImage(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto path = json.find("path");
    const std::optional<int> width = readPixels(json, "width");
    const std::optional<int> height = readPixels(json, "height");
    // The order of these tests matters: the iterator is checked before it is dereferenced, and the
    // type before get_ref(), which throws on anything but a string.
    if (path == json.end() || !path->is_string() || path->get_ref<const std::string&>().empty() || !width || !height) {
        return std::nullopt;
    }
    return AdImage{path->get<std::string>(), *width, *height};
}

// A missing key and a value of another type both give an empty string, so callers need only one
// empty() test to spot an unusable field.
std::string textOr(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Starts from the defaults and overwrites only what the JSON gives in usable form, so a partial
// file works. Bad rates and seconds are logged; unusable reward fields and seeds are passed over
// silently.
HouseAdConfig HouseAdConfig::fromJson(const Json& json) {
    HouseAdConfig config;
    if (!json.is_object()) {
        engine::log::warning("House ad config is not a JSON object; using the defaults");
        return config;
    }
    readRate(json, "fill_rate", config.fillRate);
    readRate(json, "load_failure_rate", config.loadFailureRate);
    readRate(json, "show_failure_rate", config.showFailureRate);
    readSeconds(json, "latency_seconds", config.latencySeconds);
    readSeconds(json, "init_delay_seconds", config.initDelaySeconds);
    readSeconds(json, "reward_seconds", config.rewardSeconds);
    readSeconds(json, "close_delay_seconds", config.closeDelaySeconds);
    readSeconds(json, "banner_refresh_seconds", config.bannerRefreshSeconds);
    if (json.contains("reward_type") && json["reward_type"].is_string()) {
        config.rewardType = json["reward_type"].get<std::string>();
    }
    if (json.contains("reward_amount") && json["reward_amount"].is_number_integer()) {
        config.rewardAmount = json["reward_amount"].get<std::int64_t>();
    }
    if (json.contains("seed") && json["seed"].is_number_unsigned()) {
        config.seed = json["seed"].get<std::uint32_t>();
    }
    return config;
}

HouseAdConfig HouseAdConfig::load(engine::Resources& resources, std::string_view path) {
    const auto json = resources.loadJson(path);
    if (!json) {
        engine::log::warning("House ad config \"" + std::string(path) + "\" not found; using the defaults");
        return {};
    }
    return fromJson(*json);
}

// Builds the catalogue entry by entry, so a bad creative costs only itself. The order of the file
// is kept, and drawLoad() hands creatives out in that order.
HouseCatalogue HouseCatalogue::fromJson(const Json& json) {
    HouseCatalogue catalogue;
    if (!json.is_object()) {
        engine::log::warning("House ad creatives index is not a JSON object; no creative is available");
        return catalogue;
    }
    catalogue.adChoicesLogo = textOr(json, "adchoices");
    const auto list = json.find("creatives");
    if (list == json.end() || !list->is_array()) return catalogue;
    for (const Json& entry : *list) {
        // Json::value() throws on anything but an object, so other entries are dropped before
        // their fields are read.
        if (!entry.is_object()) continue;
        HouseCreative creative{textOr(entry, "id"), textOr(entry, "headline"), textOr(entry, "call_to_action"), {}, {}};
        // A missing key yields a null Json here, which readImage() refuses just like a malformed
        // picture.
        const auto image = readImage(entry.value("image", Json()));
        const auto banner = readImage(entry.value("banner", Json()));
        if (creative.id.empty() || creative.headline.empty() || creative.callToAction.empty() || !image || !banner) {
            engine::log::warning("House ad creative \"" + creative.id +
                                 "\" lacks an id, headline, call_to_action, image or banner (a picture needs a "
                                 "path and a width and height of at least 1); left out");
            continue;
        }
        creative.image = *image;
        creative.banner = *banner;
        catalogue.creatives.push_back(std::move(creative));
    }
    return catalogue;
}

HouseCatalogue HouseCatalogue::load(engine::Resources& resources, std::string_view path) {
    const auto json = resources.loadJson(path);
    if (!json) {
        engine::log::warning("House ad creatives \"" + std::string(path) + "\" not found; no creative is available");
        return {};
    }
    return fromJson(*json);
}

// ---- Core --------------------------------------------------------------------------------------------

class HouseFullScreenAd;
// Core names both ad classes while their bodies use Core, so they are declared ahead; a weak_ptr
// member accepts an incomplete type.
class HouseBannerView;

// State shared by the network and the objects it creates. `mutex` guards all of it except the
// worker, which is posted to after the mutex is released. Only show() and destroy() of a
// full-screen ad hold it together with an ad's own mutex, and they take both through scoped_lock,
// which avoids deadlock. Elsewhere the two are taken one after the other; keep it that way.
struct HouseAdNetwork::Core {
    // The ad is held weakly, so one that its owner has dropped no longer blocks the screen. The
    // state is a separate copy, so the countdown advances without touching the ad's mutex.
    struct Showing {
        std::weak_ptr<HouseFullScreenAd> ad;
        HousePresentation state;
    };

    Core(HouseAdConfig c, HouseCatalogue cat) : config(std::move(c)), catalogue(std::move(cat)) {
        // With a seed, the same series of draws comes out on each run; without one, random_device
        // picks the start.
        rng.seed(config.seed ? *config.seed : std::random_device{}());
    }

    // A creative, or why there is none. Called with `mutex` held.
    std::variant<HouseCreative, AdError> drawLoad(const std::string& adUnit) {
        // The order of the tests decides the odds: the fill rate applies only to loads that did
        // not fail. With a failure rate of 0.2, a fill rate of 0.5 and creatives in the catalogue,
        // about 20 loads in 100 give kNetworkError, 40 give kNoFill and 40 a creative.
        if (adUnit.empty()) return AdError{AdError::kInvalidRequest, "The ad unit is empty."};
        if (chance(config.loadFailureRate)) {
            return AdError{AdError::kNetworkError, "The house ad server could not be reached."};
        }
        if (catalogue.creatives.empty() || !chance(config.fillRate)) {
            return AdError{AdError::kNoFill, "No house ad to show."};
        }
        // Round robin, so every game of ours gets its turn.
        const HouseCreative& creative = catalogue.creatives[nextCreative % catalogue.creatives.size()];
        // One counter serves all formats and moves only when a creative is handed out. With 3
        // creatives, counts 0, 1, 2, 3 pick entries 0, 1, 2, 0. The modulo never sees an empty
        // list, since that case has already returned.
        ++nextCreative;
        return creative;
    }

    // Both ends are settled without a draw, so they are certain and do not move the generator on.
    // In between, 0.25 is true when a draw from 0 up to 1 falls below 0.25, about one time in
    // four. Uses `rng`, so `mutex` must be held.
    bool chance(double rate) {
        if (rate >= 1.0) return true;
        if (rate <= 0.0) return false;
        return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < rate;
    }

    Duration latency() const { return seconds(config.latencySeconds); }

    // Derives the countdown and flags from elapsedSeconds, so it must run after each change to
    // that or to the config, with `mutex` held. With 5 seconds configured and 3 elapsed,
    // secondsLeft is 2: a rewarded ad may be closed, but without its reward, while another format
    // may not be closed yet. At 5 the reward is earned, or the close allowed.
    void refreshCountdown(HousePresentation& state) const {
        if (state.format == AdFormat::Rewarded) {
            state.secondsLeft = std::max(0.0, config.rewardSeconds - state.elapsedSeconds);
            state.rewardEarned = state.secondsLeft <= 0.0;
            state.canClose = true;
        } else {
            state.secondsLeft = std::max(0.0, config.closeDelaySeconds - state.elapsedSeconds);
            state.canClose = state.secondsLeft <= 0.0;
        }
    }

    mutable std::mutex mutex;
    HouseAdConfig config;
    HouseCatalogue catalogue;
    std::mt19937 rng;
    std::size_t nextCreative = 0;
    // Set by show(); cleared by closePresentation() and destroy(), or by advancePresentation()
    // once the ad itself is gone.
    std::optional<Showing> showing;
    // Kept in creation order. Expired entries stay until the next createBanner() sweeps them out,
    // so readers must lock each one.
    std::vector<std::weak_ptr<HouseBannerView>> banners;
    // As the last member it is destroyed first, before the state its steps work on.
    TimedWorker worker{"HouseAdNetwork"};
};

using Core = HouseAdNetwork::Core;

// ---- Full-screen ads -----------------------------------------------------------------------------------

class HouseFullScreenAd final : public FullScreenAd, public std::enable_shared_from_this<HouseFullScreenAd> {
public:
    // An ad of this class loads once and shows once. It must be owned by a shared_ptr, because
    // post() and show() rely on weak_from_this().
    HouseFullScreenAd(std::weak_ptr<Core> core, AdFormat format, std::string adUnit)
        : core_(std::move(core)), format_(format), adUnit_(std::move(adUnit)) {}

    AdFormat format() const override { return format_; }
    const std::string& adUnit() const override { return adUnit_; }

    void setCallbacks(FullScreenAdCallbacks callbacks) override {
        std::lock_guard lock(mutex_);
        callbacks_ = std::move(callbacks);
    }

    // Refusals are posted like other answers, so the listener is called from the worker and not
    // from inside this call. After destroy(), or without a network, nothing happens and no
    // callback comes.
    void load(const AdRequest& /*request*/) override {
        auto core = core_.lock();
        if (!core) return;
        std::optional<AdError> refused;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_) return;
            // A refusal leaves stage_ alone: a second load() during the wait reports an error, and
            // the first still gets its answer.
            if (stage_ != Stage::New) {
                refused = AdError{AdError::kInvalidRequest, "This ad was already loaded once; make a new one."};
            } else if (!isFullScreen(format_)) {
                refused = AdError{AdError::kInvalidRequest, "Not a full-screen ad format."};
            } else {
                stage_ = Stage::Loading;
            }
        }
        if (refused) {
            post(*core, Duration::zero(),
                 [error = *refused](HouseFullScreenAd& ad) { callIfSet(ad.callbacks().onFailedToLoad, error); });
            return;
        }
        Duration delay;
        {
            // setConfig() may change the latency from another thread, so it is read under the
            // core's lock, after the ad's own lock is released.
            std::lock_guard lock(core->mutex);
            delay = core->latency();
        }
        post(*core, delay, [](HouseFullScreenAd& ad) { ad.answerLoad(); });
    }

    // True from a successful load until a show() uses the ad up or destroy() is called.
    bool isLoaded() const override {
        std::lock_guard lock(mutex_);
        return stage_ == Stage::Loaded && !destroyed_;
    }

    // The decision is made under both locks, so two ads shown from different threads cannot both
    // find the screen free. Callbacks are posted only after the locks are released.
    void show() override {
        auto core = core_.lock();
        if (!core) return;
        std::optional<AdError> error;
        {
            std::scoped_lock lock(core->mutex, mutex_);
            if (destroyed_) return;
            // Tested ahead of the kNotReady case; otherwise a spent ad would report that it had
            // not loaded.
            if (stage_ == Stage::Showing || stage_ == Stage::Used) {
                error = AdError{AdError::kAdReused, "This ad has already been shown."};
            } else if (stage_ != Stage::Loaded) {
                error = AdError{AdError::kNotReady, "The ad has not loaded."};
            } else if (core->showing && !core->showing->ad.expired()) {
                // stage_ stays Loaded, so this ad can still be shown once the other one is gone.
                error = AdError{AdError::kAnotherAdShowing, "Another full-screen ad is on screen."};
            } else if (core->chance(core->config.showFailureRate)) {
                // The simulated failure uses the ad up, unlike the refusals above, which leave the
                // stage as it was; another show() then reports kAdReused.
                stage_ = Stage::Used;
                error = AdError{AdError::kInternalError, "The house ad could not be presented."};
            } else {
                stage_ = Stage::Showing;
                // creative_ holds a value here, since answerLoad() fills it in the same locked
                // step that sets Loaded. The zeros and flags are only a start: refreshCountdown()
                // works them out before the state is published, so with a close delay of 0 the ad
                // can be closed at once.
                HousePresentation state{format_, adUnit_, *creative_, 0.0, 0.0, false, false};
                core->refreshCountdown(state);
                core->showing = Core::Showing{weak_from_this(), std::move(state)};
            }
        }
        if (error) {
            post(*core, Duration::zero(),
                 [e = *error](HouseFullScreenAd& ad) { callIfSet(ad.callbacks().onFailedToShow, e); });
            return;
        }
        post(*core, Duration::zero(), [](HouseFullScreenAd& ad) { callIfSet(ad.callbacks().onOpened); });
        post(*core, Duration::zero(), [](HouseFullScreenAd& ad) { callIfSet(ad.callbacks().onImpression); });
    }

    // Marks the ad and clears the screen in one locked step. No onClosed follows, and steps still
    // queued see the flag and return.
    void destroy() override {
        auto core = core_.lock();
        if (core) {
            std::scoped_lock lock(core->mutex, mutex_);
            destroyed_ = true;
            // showing may belong to another ad, which must stay on screen.
            if (core->showing && core->showing->ad.lock().get() == this) core->showing.reset();
            return;
        }
        std::lock_guard lock(mutex_);
        destroyed_ = true;
    }

    // The presentation ended with a close: the reward (when earned) and the close go out in that order.
    void closed(Core& core, bool rewarded, const AdReward& reward) {
        {
            // closePresentation() gets here after clearing core.showing and releasing the core's
            // mutex, so only the ad's own lock is taken.
            std::lock_guard lock(mutex_);
            stage_ = Stage::Used;
        }
        if (rewarded) {
            post(core, Duration::zero(),
                 [reward](HouseFullScreenAd& ad) { callIfSet(ad.callbacks().onRewardEarned, reward); });
        }
        post(core, Duration::zero(), [](HouseFullScreenAd& ad) { callIfSet(ad.callbacks().onClosed); });
    }

private:
    // New leads to Loading, then to Loaded or Failed. Loaded leads to Showing and then Used, or
    // straight to Used on a simulated show failure. No step leads back, so after Failed a new ad
    // has to be made.
    enum class Stage { New, Loading, Loaded, Failed, Showing, Used };

    // Returns a copy so that the callback runs with mutex_ free; a listener calling show() or
    // destroy() would otherwise lock the same mutex twice.
    FullScreenAdCallbacks callbacks() const {
        std::lock_guard lock(mutex_);
        return callbacks_;
    }

    // Runs `step` on the worker, if this ad is still alive and not destroyed by then.
    void post(Core& core, Duration delay, std::function<void(HouseFullScreenAd&)> step) {
        // The weak capture keeps a delayed step from holding a dropped ad alive, while lock()
        // holds it for as long as the step runs. isDestroyed() gives mutex_ back before the step,
        // which may lock it again.
        core.worker.post(
            [weak = weak_from_this(), step = std::move(step)] {
                auto ad = weak.lock();
                if (!ad || ad->isDestroyed()) return;
                step(*ad);
            },
            delay);
    }

    bool isDestroyed() const {
        std::lock_guard lock(mutex_);
        return destroyed_;
    }

    // Runs on the worker once the latency has passed. The draw uses the config of this moment, so
    // a setConfig() during the wait changes the odds but not the delay.
    void answerLoad() {
        auto core = core_.lock();
        if (!core) return;
        std::variant<HouseCreative, AdError> outcome;
        {
            std::lock_guard lock(core->mutex);
            outcome = core->drawLoad(adUnit_);
        }
        if (auto* error = std::get_if<AdError>(&outcome)) {
            {
                std::lock_guard lock(mutex_);
                stage_ = Stage::Failed;
            }
            callIfSet(callbacks().onFailedToLoad, *error);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            creative_ = std::get<HouseCreative>(std::move(outcome));
            stage_ = Stage::Loaded;
        }
        callIfSet(callbacks().onLoaded);
    }

    std::weak_ptr<Core> core_;
    const AdFormat format_;
    const std::string adUnit_;
    mutable std::mutex mutex_;
    FullScreenAdCallbacks callbacks_;
    Stage stage_ = Stage::New;
    bool destroyed_ = false;
    std::optional<HouseCreative> creative_;
};

// ---- Banners --------------------------------------------------------------------------------------------

class HouseBannerView final : public BannerView, public std::enable_shared_from_this<HouseBannerView> {
public:
    // Unlike a full-screen ad, a banner may load again and again, with generation_ telling the
    // newest load from older ones.
    HouseBannerView(std::weak_ptr<Core> core, std::string adUnit, BannerPosition position, BannerSize size)
        : core_(std::move(core)), adUnit_(std::move(adUnit)), position_(position), size_(size) {}

    const std::string& adUnit() const override { return adUnit_; }
    BannerPosition position() const override { return position_; }
    BannerSize size() const override { return size_; }

    void setCallbacks(BannerCallbacks callbacks) override {
        std::lock_guard lock(mutex_);
        callbacks_ = std::move(callbacks);
    }

    // The stored request marks that load() has been called, which refresh() requires; the draw
    // itself uses only the ad unit.
    void load(const AdRequest& request) override {
        {
            std::lock_guard lock(mutex_);
            if (destroyed_) return;
            request_ = request;
        }
        startLoad();
    }

    // Also called by the timer that answerLoad() sets. Before the first load() it does nothing.
    void refresh() override {
        {
            std::lock_guard lock(mutex_);
            if (destroyed_ || !request_) return;
        }
        startLoad();
    }

    bool isLoaded() const override {
        std::lock_guard lock(mutex_);
        return creative_.has_value() && !destroyed_;
    }

    // Dropping the creative takes the banner out of visibleBanners(), and the flag keeps answers
    // and timers still under way from putting one back.
    void destroy() override {
        std::lock_guard lock(mutex_);
        destroyed_ = true;
        creative_.reset();
    }

    // The creative is copied out, so a later refresh does not alter a snapshot already handed
    // over.
    std::optional<HouseBanner> visible() {
        std::lock_guard lock(mutex_);
        if (destroyed_ || !creative_) return std::nullopt;
        return HouseBanner{weak_from_this(), adUnit_, position_, *creative_};
    }

    // True means the event was queued, not that a listener has run. The worker tests isLoaded()
    // again because destroy() may come in between.
    bool fire(bool opened) {
        auto core = core_.lock();
        if (!core || !isLoaded()) return false;
        core->worker.post([weak = weak_from_this(), opened] {
            auto banner = weak.lock();
            if (!banner || !banner->isLoaded()) return;
            const auto callbacks = banner->callbacks();
            callIfSet(opened ? callbacks.onOpened : callbacks.onClosed);
        });
        return true;
    }

private:
    BannerCallbacks callbacks() const {
        std::lock_guard lock(mutex_);
        return callbacks_;
    }

    // Each start takes a new number and passes it to its answer. If load() takes 1 and refresh()
    // takes 2 before the first answer, answer 1 finds generation_ at 2 and returns without a
    // callback or a timer.
    void startLoad() {
        auto core = core_.lock();
        if (!core) return;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            generation = ++generation_;  // a newer load or refresh makes older timers moot
        }
        Duration delay;
        {
            std::lock_guard lock(core->mutex);
            delay = core->latency();
        }
        core->worker.post(
            [weak = weak_from_this(), generation] {
                if (auto banner = weak.lock()) banner->answerLoad(generation);
            },
            delay);
    }

    void answerLoad(std::uint64_t generation) {
        auto core = core_.lock();
        if (!core) return;
        std::variant<HouseCreative, AdError> outcome;
        Duration refreshAfter;
        {
            std::lock_guard lock(core->mutex);
            outcome = core->drawLoad(adUnit_);
            refreshAfter = seconds(core->config.bannerRefreshSeconds);
        }
        BannerCallbacks callbacks;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_ || generation != generation_) return;
            // Only a success replaces the creative, so after a failed refresh the earlier one
            // stays on view.
            if (auto* creative = std::get_if<HouseCreative>(&outcome)) creative_ = *creative;
            callbacks = callbacks_;
        }
        // A failed load sets the timer too, so the banner tries again by itself; 0 turns
        // refreshing off. The timer carries this load's number: if a manual refresh() comes first,
        // isCurrent() is false and this chain ends, leaving just the newer one.
        if (refreshAfter > Duration::zero()) {
            core->worker.post(
                [weak = weak_from_this(), generation] {
                    auto banner = weak.lock();
                    if (banner && banner->isCurrent(generation)) banner->refresh();
                },
                refreshAfter);
        }
        if (auto* error = std::get_if<AdError>(&outcome)) {
            callIfSet(callbacks.onFailedToLoad, *error);
            return;
        }
        callIfSet(callbacks.onLoaded);
        callIfSet(callbacks.onImpression);
    }

    bool isCurrent(std::uint64_t generation) const {
        std::lock_guard lock(mutex_);
        return !destroyed_ && generation == generation_;
    }

    std::weak_ptr<Core> core_;
    const std::string adUnit_;
    const BannerPosition position_;
    const BannerSize size_;
    mutable std::mutex mutex_;
    BannerCallbacks callbacks_;
    std::optional<AdRequest> request_;
    std::optional<HouseCreative> creative_;
    std::uint64_t generation_ = 0;
    bool destroyed_ = false;
};

// ---- Native ads ---------------------------------------------------------------------------------------

class HouseNativeLoader;

// Keeps the creative it was built with. Its events go to the callbacks of the loader that made it,
// which it holds weakly, so that loader has to stay alive for impressions and clicks to be heard.
class HouseNativeAd final : public NativeAd {
public:
    HouseNativeAd(std::weak_ptr<Core> core, std::weak_ptr<HouseNativeLoader> loader, std::string adUnit,
                  HouseCreative creative, std::string adChoicesLogo)
        : core_(std::move(core)),
          loader_(std::move(loader)),
          adUnit_(std::move(adUnit)),
          creative_(std::move(creative)),
          adChoicesLogo_(std::move(adChoicesLogo)) {}

    const std::string& adUnit() const override { return adUnit_; }
    const std::string& headline() const override { return creative_.headline; }
    const std::string& callToAction() const override { return creative_.callToAction; }
    const AdImage& image() const override { return creative_.image; }
    const std::string& adChoicesLogo() const override { return adChoicesLogo_; }

    void registerViews(const NativeAdViews& views) override;
    void performClick(NativeViewHandle view) override;

    void destroy() override {
        std::lock_guard lock(mutex_);
        destroyed_ = true;
    }

private:
    void notify(bool impression);

    std::weak_ptr<Core> core_;
    std::weak_ptr<HouseNativeLoader> loader_;
    const std::string adUnit_;
    const HouseCreative creative_;
    const std::string adChoicesLogo_;
    mutable std::mutex mutex_;
    std::optional<NativeAdViews> views_;
    bool impressionRecorded_ = false;
    bool destroyed_ = false;
};

// Has no stages or generations: each load() gets its own answer and, on success, a new ad, so
// several loads may be under way at once. Needs a shared_ptr owner for weak_from_this().
class HouseNativeLoader final : public NativeAdLoader, public std::enable_shared_from_this<HouseNativeLoader> {
public:
    HouseNativeLoader(std::weak_ptr<Core> core, std::string adUnit)
        : core_(std::move(core)), adUnit_(std::move(adUnit)) {}

    const std::string& adUnit() const override { return adUnit_; }

    void setCallbacks(NativeAdCallbacks callbacks) override {
        std::lock_guard lock(mutex_);
        callbacks_ = std::move(callbacks);
    }

    void load(const AdRequest& /*request*/) override {
        auto core = core_.lock();
        if (!core) return;
        Duration delay;
        {
            std::lock_guard lock(core->mutex);
            delay = core->latency();
        }
        core->worker.post(
            [weak = weak_from_this()] {
                if (auto loader = weak.lock()) loader->answerLoad();
            },
            delay);
    }

    NativeAdCallbacks callbacks() const {
        std::lock_guard lock(mutex_);
        return callbacks_;
    }

private:
    void answerLoad() {
        auto core = core_.lock();
        if (!core) return;
        std::variant<HouseCreative, AdError> outcome;
        std::string adChoices;
        {
            std::lock_guard lock(core->mutex);
            outcome = core->drawLoad(adUnit_);
            adChoices = core->catalogue.adChoicesLogo;
        }
        // Read when the answer is due, so callbacks set during the wait apply.
        const auto cb = callbacks();
        if (auto* error = std::get_if<AdError>(&outcome)) {
            callIfSet(cb.onFailedToLoad, *error);
            return;
        }
        // The loader keeps no reference to the ad, so it lives only as long as the listener holds
        // on to it.
        callIfSet(cb.onLoaded, std::make_shared<HouseNativeAd>(core_, weak_from_this(), adUnit_,
                                                               std::get<HouseCreative>(std::move(outcome)), adChoices));
    }

    std::weak_ptr<Core> core_;
    const std::string adUnit_;
    mutable std::mutex mutex_;
    NativeAdCallbacks callbacks_;
};

// Registering again replaces the views, but the impression is reported once per ad. The flag is
// tested and set under one lock, so two threads cannot both report it.
void HouseNativeAd::registerViews(const NativeAdViews& views) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        views_ = views;
        first = !impressionRecorded_;
        impressionRecorded_ = true;
    }
    if (first) notify(true);
}

// Only a view from the latest registration counts, so a click before registerViews() is ignored.
// Handle 0 is refused first, because a slot left at 0 in the views would match it.
void HouseNativeAd::performClick(NativeViewHandle view) {
    {
        std::lock_guard lock(mutex_);
        if (destroyed_ || !views_ || view == 0) return;
        const auto& v = *views_;
        if (view != v.headline && view != v.callToAction && view != v.image && view != v.adChoices) return;
    }
    notify(false);
}

void HouseNativeAd::notify(bool impression) {
    auto core = core_.lock();
    if (!core) return;
    // The ad is captured weakly through its loader's callbacks only; a dropped loader means no listener.
    core->worker.post([loader = loader_, impression] {
        auto owner = loader.lock();
        if (!owner) return;
        const auto cb = owner->callbacks();
        callIfSet(impression ? cb.onImpression : cb.onClicked);
    });
}

// ---- The network ----------------------------------------------------------------------------------------

HouseAdNetwork::HouseAdNetwork(HouseAdConfig config, HouseCatalogue catalogue)
    : core_(std::make_shared<Core>(std::move(config), std::move(catalogue))) {}

// Ads and loaders hold Core weakly, so those that outlive the network can no longer lock it, and
// their loads, shows and clicks return without effect.
HouseAdNetwork::~HouseAdNetwork() {
    // Joined here, not in Core's destructor: an ad may hold the core a moment longer on another thread.
    core_->worker.stop();
}

// Missing files do not stop the network from being made: it then runs on the default config or
// with an empty catalogue, where no load can succeed.
std::unique_ptr<HouseAdNetwork> HouseAdNetwork::fromResources(engine::Resources& resources) {
    return std::make_unique<HouseAdNetwork>(HouseAdConfig::load(resources), HouseCatalogue::load(resources));
}

HouseAdConfig HouseAdNetwork::config() const {
    std::lock_guard lock(core_->mutex);
    return core_->config;
}

// Applies to later draws and to the ad on screen; delays already queued keep their length.
void HouseAdNetwork::setConfig(HouseAdConfig config) {
    std::lock_guard lock(core_->mutex);
    // Only a different seed restarts the generator, so changing another setting under the same
    // seed does not replay the draws from the start.
    if (config.seed && config.seed != core_->config.seed) core_->rng.seed(*config.seed);
    core_->config = std::move(config);
    // The flags follow the new limits at once. With 5 seconds elapsed, raising rewardSeconds from
    // 5 to 10 sets secondsLeft back to 5 and rewardEarned to false.
    if (core_->showing) core_->refreshCountdown(core_->showing->state);
}

// The completion runs on the worker thread after the configured delay. Loads do not wait for it.
void HouseAdNetwork::initialise(std::function<void()> completion) {
    Duration delay;
    {
        std::lock_guard lock(core_->mutex);
        delay = seconds(core_->config.initDelaySeconds);
    }
    core_->worker.post(
        [completion = std::move(completion)] {
            engine::log::debug("House ad network initialised");
            callIfSet(completion);
        },
        delay);
}

// The format is not checked here; one that is not full-screen is refused by load() through
// onFailedToLoad.
std::shared_ptr<FullScreenAd> HouseAdNetwork::createFullScreenAd(AdFormat format, std::string adUnit) {
    return std::make_shared<HouseFullScreenAd>(core_, format, std::move(adUnit));
}

std::shared_ptr<BannerView> HouseAdNetwork::createBanner(std::string adUnit, BannerPosition position, BannerSize size) {
    auto banner = std::make_shared<HouseBannerView>(core_, std::move(adUnit), position, size);
    std::lock_guard lock(core_->mutex);
    // Sweeping here keeps the list from growing as banners come and go.
    std::erase_if(core_->banners, [](const auto& weak) { return weak.expired(); });
    core_->banners.push_back(banner);
    return banner;
}

std::shared_ptr<NativeAdLoader> HouseAdNetwork::createNativeLoader(std::string adUnit) {
    return std::make_shared<HouseNativeLoader>(core_, std::move(adUnit));
}

// Returns a copy, so the caller reads it without the lock. An expired ad counts as none even
// before advancePresentation() has cleared it.
std::optional<HousePresentation> HouseAdNetwork::currentPresentation() const {
    std::lock_guard lock(core_->mutex);
    if (!core_->showing || core_->showing->ad.expired()) return std::nullopt;
    return core_->showing->state;
}

void HouseAdNetwork::advancePresentation(double realSeconds) {
    std::lock_guard lock(core_->mutex);
    if (!core_->showing) return;
    if (core_->showing->ad.expired()) {
        core_->showing.reset();
        return;
    }
    // A negative step counts as 0, so the countdown cannot run backwards.
    core_->showing->state.elapsedSeconds += std::max(0.0, realSeconds);
    core_->refreshCountdown(core_->showing->state);
}

// Returns false when nothing is showing, when the ad is gone or when it may not be closed yet; in
// that last case the presentation goes on.
bool HouseAdNetwork::closePresentation() {
    // Declared outside the locked block so that the ad stays alive until closed() has run.
    std::shared_ptr<HouseFullScreenAd> ad;
    bool rewarded = false;
    AdReward reward;
    {
        std::lock_guard lock(core_->mutex);
        if (!core_->showing) return false;
        ad = core_->showing->ad.lock();
        if (!ad) {
            core_->showing.reset();
            return false;
        }
        if (!core_->showing->state.canClose) return false;
        // A rewarded ad may be closed early, but then only onClosed goes out. With rewardSeconds
        // at 5, a close after 3 seconds gives no reward.
        rewarded = core_->showing->state.format == AdFormat::Rewarded && core_->showing->state.rewardEarned;
        // Taken from the config at closing time, so a setConfig() while the ad is on screen
        // changes what is paid out.
        reward = AdReward{core_->config.rewardType, core_->config.rewardAmount};
        core_->showing.reset();
    }
    ad->closed(*core_, rewarded, reward);
    return true;
}

// Collects strong references under the core's lock, then asks each banner under its own, so the
// two locks are never held together. The result keeps creation order and leaves out banners
// without a creative.
std::vector<HouseBanner> HouseAdNetwork::visibleBanners() const {
    std::vector<std::shared_ptr<HouseBannerView>> banners;
    {
        std::lock_guard lock(core_->mutex);
        for (const auto& weak : core_->banners) {
            if (auto banner = weak.lock()) banners.push_back(std::move(banner));
        }
    }
    std::vector<HouseBanner> visible;
    for (const auto& banner : banners) {
        if (auto state = banner->visible()) visible.push_back(std::move(*state));
    }
    return visible;
}

namespace {
// Finds the banner by address among those this network made, so a view from elsewhere gives
// nullptr and no cast is needed. The caller holds the core's mutex while the list is read.
HouseBannerView* ownBanner(const std::vector<std::weak_ptr<HouseBannerView>>& banners, const BannerView& view) {
    for (const auto& weak : banners) {
        if (auto banner = weak.lock(); banner && banner.get() == &view) return banner.get();
    }
    return nullptr;
}
}  // namespace

// False when the view is not from this network or has no creative; otherwise onOpened is queued.
bool HouseAdNetwork::clickBanner(const BannerView& view) {
    HouseBannerView* banner = nullptr;
    {
        std::lock_guard lock(core_->mutex);
        banner = ownBanner(core_->banners, view);
    }
    // `view` is the caller's live reference, so the banner outlives this call.
    return banner != nullptr && banner->fire(true);
}

// Queues onClosed under the same conditions as clickBanner(); whether a click came before is not
// checked.
bool HouseAdNetwork::returnFromBanner(const BannerView& view) {
    HouseBannerView* banner = nullptr;
    {
        std::lock_guard lock(core_->mutex);
        banner = ownBanner(core_->banners, view);
    }
    return banner != nullptr && banner->fire(false);
}

std::thread::id HouseAdNetwork::callbackThreadId() const {
    return core_->worker.threadId();
}

// Takes no core mutex: queued load steps need it, and waiting with it held would block them.
bool HouseAdNetwork::waitIdle(std::chrono::steady_clock::duration timeout) const {
    return core_->worker.waitIdle(timeout);
}

}  // namespace platform
