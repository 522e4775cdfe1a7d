/*
 * Plays back scripted outcomes for ad loads and shows and sends the resulting callbacks to the
 * game. Ads, banners and native loaders share one core, which holds the scripts, the request log
 * and the delivery mode. A load or show takes its outcome from the core during the call, then
 * hands the core a step that updates the object and invokes its callbacks. Steps run at once, from
 * a manual queue or on a worker, so they are handed over with no mutex held. The network owns the
 * core and the objects refer to it weakly, so their calls do nothing once it is gone.
 */
#include "platform/ads/ScriptedAdNetwork.h"

#include "platform/ads/TimedWorker.h"

namespace platform {

namespace scripted_detail {

struct Core {
    explicit Core(ScriptedDelivery d) : delivery(d) {
        // The pointer stays null in the other two modes, and pendingCallbacks(), waitIdle() and
        // callbackThreadId() test it to tell them apart.
        if (delivery == ScriptedDelivery::OwnThread) worker = std::make_unique<TimedWorker>("ScriptedAdNetwork");
    }

    // Callers must hold neither this mutex nor an ad's own: with Immediate delivery the job runs
    // inside this call and may lock both, and std::mutex is not recursive.
    void deliver(std::function<void()> job) {
        switch (delivery) {
            case ScriptedDelivery::Immediate:
                job();
                return;
            case ScriptedDelivery::Manual: {
                std::lock_guard lock(mutex);
                manualQueue.push_back(std::move(job));
                return;
            }
            case ScriptedDelivery::OwnThread:
                worker->post(std::move(job));
                return;
        }
    }

    // A scripted outcome is used up by one load; the default is copied and stays. With one failure
    // scripted for banners and no default set, the first banner load fails and the second fills.
    ScriptedLoad nextLoad(AdFormat format) {
        std::lock_guard lock(mutex);
        auto& queue = loads[format];
        if (!queue.empty()) {
            ScriptedLoad outcome = std::move(queue.front());
            queue.pop_front();
            return outcome;
        }
        const auto it = defaultLoads.find(format);
        return it != defaultLoads.end() ? it->second : ScriptedLoad::fill();
    }

    // Same order as nextLoad(): script, then default, then a watched show. show() asks only once
    // the ad has been accepted for showing, so a refused show leaves the script untouched.
    ScriptedShow nextShow(AdFormat format) {
        std::lock_guard lock(mutex);
        auto& queue = shows[format];
        if (!queue.empty()) {
            ScriptedShow outcome = std::move(queue.front());
            queue.pop_front();
            return outcome;
        }
        const auto it = defaultShows.find(format);
        return it != defaultShows.end() ? it->second : ScriptedShow::watch();
    }

    void record(AdFormat format, const std::string& adUnit, const AdRequest& request) {
        std::lock_guard lock(mutex);
        requests.push_back({format, adUnit, request});
    }

    const ScriptedDelivery delivery;
    std::unique_ptr<TimedWorker> worker;
    // Guards all the fields below. It is never held together with an ad's own mutex, so the two
    // need no locking order.
    mutable std::mutex mutex;
    bool initCompletes = true;
    int initCalls = 0;
    // Completions held back while initCompletes is false, until completeInitialise() releases
    // them.
    std::vector<std::function<void()>> waitingInit;
    std::map<AdFormat, std::deque<ScriptedLoad>> loads;
    std::map<AdFormat, ScriptedLoad> defaultLoads;
    std::map<AdFormat, std::deque<ScriptedShow>> shows;
    std::map<AdFormat, ScriptedShow> defaultShows;
    ScriptedNativeContent nativeContent;
    std::vector<ScriptedRequestRecord> requests;
    // Weak, so that an ad the game drops really goes away, as it would with a real SDK.
    std::vector<std::weak_ptr<ScriptedFullScreenAd>> ads;
    std::vector<std::weak_ptr<ScriptedBannerView>> banners;
    std::vector<std::weak_ptr<ScriptedNativeAdLoader>> loaders;
    // The ad that closeShownAd() acts on. There is a single slot, so a later show replaces an
    // earlier ad that is still open.
    std::weak_ptr<ScriptedFullScreenAd> showing;
    std::deque<std::function<void()>> manualQueue;
};

}  // namespace scripted_detail

namespace {

// Expired entries are skipped but stay in the list, and the result keeps the order of creation.
// The caller holds the core's mutex, which guards the list.
template <class T>
std::vector<std::shared_ptr<T>> alive(const std::vector<std::weak_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> result;
    for (const auto& weak : list) {
        if (auto strong = weak.lock()) result.push_back(std::move(strong));
    }
    return result;
}

}  // namespace

// ---- Full-screen ads ----------------------------------------------------------------------------------

ScriptedFullScreenAd::ScriptedFullScreenAd(std::weak_ptr<scripted_detail::Core> core, AdFormat format,
                                           std::string adUnit)
    : core_(std::move(core)), format_(format), adUnit_(std::move(adUnit)) {}

void ScriptedFullScreenAd::setCallbacks(FullScreenAdCallbacks callbacks) {
    std::lock_guard lock(mutex_);
    callbacks_ = std::move(callbacks);
}

// Returns a copy so that the callback runs without the mutex and may itself call load(), show() or
// setCallbacks(). Steps call this when they run, so callbacks replaced in the meantime apply to
// events already queued.
FullScreenAdCallbacks ScriptedFullScreenAd::callbacks() const {
    std::lock_guard lock(mutex_);
    return callbacks_;
}

// The ad is looked up again when the step runs, not when it is queued: if it has been dropped or
// destroyed by then, the step is discarded. With Manual delivery, load() followed by destroy()
// therefore gives no onLoaded. The ad must be owned by a shared_ptr, or the weak reference is
// empty and no step ever runs.
void ScriptedFullScreenAd::deliver(std::function<void(ScriptedFullScreenAd&)> step) {
    auto core = core_.lock();
    if (!core) return;
    core->deliver([weak = weak_from_this(), step = std::move(step)] {
        auto ad = weak.lock();
        if (!ad || ad->isDestroyed()) return;
        step(*ad);
    });
}

void ScriptedFullScreenAd::load(const AdRequest& request) {
    auto core = core_.lock();
    if (!core) return;
    // Recorded before the stage is checked, so requests() also lists loads that are then refused.
    core->record(format_, adUnit_, request);
    bool accepted = false;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        // An ad object loads once: only a new one is accepted, and one that failed cannot be
        // retried. Moving to Loading under the same lock makes a second load() fail even while the
        // first is still waiting for its answer.
        accepted = stage_ == Stage::New && isFullScreen(format_);
        if (accepted) stage_ = Stage::Loading;
    }
    if (!accepted) {
        // A refusal leaves the stage alone and takes no scripted outcome, so a first load still in
        // progress completes as planned.
        deliver([](ScriptedFullScreenAd& ad) {
            callIfSet(ad.callbacks().onFailedToLoad, AdError{AdError::kInvalidRequest, "Invalid request."});
        });
        return;
    }
    // Drawn now rather than at delivery, so outcomes scripted after this call cannot change a load
    // already queued.
    const ScriptedLoad outcome = core->nextLoad(format_);
    deliver([outcome](ScriptedFullScreenAd& ad) {
        {
            std::lock_guard lock(ad.mutex_);
            // The stage changes before the callback, so onLoaded sees isLoaded() return true and
            // may call show() directly. The inner block releases the mutex first, because show()
            // locks it again.
            ad.stage_ = outcome.error ? Stage::Failed : Stage::Loaded;
        }
        if (outcome.error) {
            callIfSet(ad.callbacks().onFailedToLoad, *outcome.error);
        } else {
            callIfSet(ad.callbacks().onLoaded);
        }
    });
}

bool ScriptedFullScreenAd::isLoaded() const {
    std::lock_guard lock(mutex_);
    return stage_ == Stage::Loaded && !destroyed_;
}

void ScriptedFullScreenAd::show() {
    auto core = core_.lock();
    if (!core) return;
    std::optional<AdError> refused;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        // Counts refused shows too, but not calls on a destroyed ad.
        ++showCalls_;
        // A show that failed by script also ends in Used, so trying again gives kAdReused. New,
        // Loading and Failed give kNotReady.
        if (stage_ == Stage::Showing || stage_ == Stage::Used) {
            refused = AdError{AdError::kAdReused, "The ad has already been shown."};
        } else if (stage_ != Stage::Loaded) {
            refused = AdError{AdError::kNotReady, "The ad has not loaded."};
        } else {
            // Claimed within the call, ahead of onOpened, so a second show() is refused even while
            // the callbacks are still queued.
            stage_ = Stage::Showing;
        }
    }
    if (refused) {
        deliver([error = *refused](ScriptedFullScreenAd& ad) { callIfSet(ad.callbacks().onFailedToShow, error); });
        return;
    }
    const ScriptedShow outcome = core->nextShow(format_);
    // A scripted failure uses the ad up without opening it: core->showing is not set, and
    // onFailedToShow is the only callback.
    if (outcome.kind == ScriptedShow::Kind::Fail) {
        {
            std::lock_guard lock(mutex_);
            stage_ = Stage::Used;
        }
        deliver([error = outcome.error](ScriptedFullScreenAd& ad) { callIfSet(ad.callbacks().onFailedToShow, error); });
        return;
    }
    {
        // Set before the first step is delivered, so closeShownAd() can already find the ad when
        // onOpened runs.
        std::lock_guard lock(core->mutex);
        core->showing = weak_from_this();
    }
    // Each callback is a step of its own. With Manual delivery a watched rewarded ad leaves four
    // pending (opened, impression, reward, closed), a watched interstitial three and a StayOpen
    // show two.
    deliver([](ScriptedFullScreenAd& ad) { callIfSet(ad.callbacks().onOpened); });
    deliver([](ScriptedFullScreenAd& ad) { callIfSet(ad.callbacks().onImpression); });
    if (outcome.kind == ScriptedShow::Kind::Watch) {
        // The scripted reward is passed on for rewarded ads only; a default outcome carries one
        // even when the format pays none. StayOpen matches neither branch and leaves the ad in
        // Showing.
        userCloses(format_ == AdFormat::Rewarded ? std::optional<AdReward>(outcome.reward) : std::nullopt);
    } else if (outcome.kind == ScriptedShow::Kind::CloseEarly) {
        userCloses();
    }
}

// The move from Showing to Used happens under the lock, so of two closes only the first returns
// true and queues onClosed. True means the close was accepted; its callbacks may still be waiting.
bool ScriptedFullScreenAd::userCloses(std::optional<AdReward> reward) {
    auto core = core_.lock();
    if (!core) return false;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_ || stage_ != Stage::Showing) return false;
        stage_ = Stage::Used;
    }
    {
        std::lock_guard lock(core->mutex);
        // Another ad may have taken the slot since this one opened, and that ad must stay
        // reachable for closeShownAd().
        if (core->showing.lock().get() == this) core->showing.reset();
    }
    // The reward step goes first, so the game has received it by the time onClosed runs.
    if (reward) {
        deliver([r = *reward](ScriptedFullScreenAd& ad) { callIfSet(ad.callbacks().onRewardEarned, r); });
    }
    deliver([](ScriptedFullScreenAd& ad) { callIfSet(ad.callbacks().onClosed); });
    return true;
}

// Does not look at the stage: a test can report a paid event at any time until the ad is
// destroyed.
void ScriptedFullScreenAd::paid(AdValue value) {
    deliver([value = std::move(value)](ScriptedFullScreenAd& ad) { callIfSet(ad.callbacks().onPaid, value); });
}

bool ScriptedFullScreenAd::isShowing() const {
    std::lock_guard lock(mutex_);
    return stage_ == Stage::Showing && !destroyed_;
}

bool ScriptedFullScreenAd::isDestroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}

int ScriptedFullScreenAd::showCalls() const {
    std::lock_guard lock(mutex_);
    return showCalls_;
}

// Only sets the flag; deliver() then discards steps that have not started. An ad destroyed while
// on screen gets no onClosed, and userCloses() returns false for it.
void ScriptedFullScreenAd::destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
}

// ---- Banners --------------------------------------------------------------------------------------------

ScriptedBannerView::ScriptedBannerView(std::weak_ptr<scripted_detail::Core> core, std::string adUnit,
                                       BannerPosition position, BannerSize size)
    : core_(std::move(core)), adUnit_(std::move(adUnit)), position_(position), size_(size) {}

void ScriptedBannerView::setCallbacks(BannerCallbacks callbacks) {
    std::lock_guard lock(mutex_);
    callbacks_ = std::move(callbacks);
}

BannerCallbacks ScriptedBannerView::callbacks() const {
    std::lock_guard lock(mutex_);
    return callbacks_;
}

// Works as for full-screen ads: a step whose banner is gone or destroyed when it runs is
// discarded.
void ScriptedBannerView::deliver(std::function<void(ScriptedBannerView&)> step) {
    auto core = core_.lock();
    if (!core) return;
    core->deliver([weak = weak_from_this(), step = std::move(step)] {
        auto banner = weak.lock();
        if (!banner || banner->isDestroyed()) return;
        step(*banner);
    });
}

void ScriptedBannerView::load(const AdRequest& request) {
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        // Kept so that refresh() can repeat the latest request.
        request_ = request;
    }
    startLoad(request);
}

// Does nothing before the first load(). No timer calls this here, so a banner refreshes only when
// asked to.
void ScriptedBannerView::refresh() {
    std::optional<AdRequest> request;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        request = request_;
    }
    if (request) startLoad(*request);
}

// Shared by load() and refresh(): either one adds a record and takes the next banner outcome. A
// banner has no stages, so it may load any number of times.
void ScriptedBannerView::startLoad(const AdRequest& request) {
    auto core = core_.lock();
    if (!core) return;
    core->record(AdFormat::Banner, adUnit_, request);
    const ScriptedLoad outcome = core->nextLoad(AdFormat::Banner);
    deliver([outcome](ScriptedBannerView& banner) {
        // One copy serves the whole step, so onLoaded and onImpression come from the same set even
        // if onLoaded installs new callbacks.
        const auto cb = banner.callbacks();
        if (outcome.error) {
            // loaded_ is left as it was, so a banner that filled earlier still counts as loaded
            // after a failed refresh.
            callIfSet(cb.onFailedToLoad, *outcome.error);
            return;
        }
        {
            std::lock_guard lock(banner.mutex_);
            banner.loaded_ = true;
        }
        // Each fill reports its own impression. Both callbacks share one step, so they count as
        // one in pendingCallbacks().
        callIfSet(cb.onLoaded);
        callIfSet(cb.onImpression);
    });
}

bool ScriptedBannerView::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_ && !destroyed_;
}

void ScriptedBannerView::destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
    loaded_ = false;
}

void ScriptedBannerView::click() {
    deliver([](ScriptedBannerView& banner) { callIfSet(banner.callbacks().onOpened); });
}

void ScriptedBannerView::returnFromAd() {
    deliver([](ScriptedBannerView& banner) { callIfSet(banner.callbacks().onClosed); });
}

bool ScriptedBannerView::isDestroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}

// ---- Native ads -----------------------------------------------------------------------------------------

ScriptedNativeAd::ScriptedNativeAd(std::weak_ptr<ScriptedNativeAdLoader> loader, std::string adUnit,
                                   ScriptedNativeContent content)
    : loader_(std::move(loader)), adUnit_(std::move(adUnit)), content_(std::move(content)) {}

// The impression is reported on the first registration only. Registering again, for instance after
// a layout change, replaces the views that performClick() checks but sends no second onImpression.
void ScriptedNativeAd::registerViews(const NativeAdViews& views) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_) return;
        views_ = views;
        first = !impressionRecorded_;
        impressionRecorded_ = true;
    }
    // Events go through the loader, which holds the callbacks; once it has been dropped, they are
    // lost. The mutex is released first because an Immediate callback may call back into this ad.
    if (auto loader = loader_.lock(); loader && first) loader->deliverAdEvent(true);
}

void ScriptedNativeAd::performClick(NativeViewHandle view) {
    {
        std::lock_guard lock(mutex_);
        // Clicks count only after registerViews(). Handle 0 is refused here, since it would
        // otherwise match any view slot that holds 0.
        if (destroyed_ || !views_ || view == 0) return;
        const auto& v = *views_;
        if (view != v.headline && view != v.callToAction && view != v.image && view != v.adChoices) return;
    }
    if (auto loader = loader_.lock()) loader->deliverAdEvent(false);
}

// Stops later registrations and clicks. An event already queued still arrives, because its step
// checks the loader and not the ad.
void ScriptedNativeAd::destroy() {
    std::lock_guard lock(mutex_);
    destroyed_ = true;
}

std::optional<NativeAdViews> ScriptedNativeAd::registeredViews() const {
    std::lock_guard lock(mutex_);
    return views_;
}

ScriptedNativeAdLoader::ScriptedNativeAdLoader(std::weak_ptr<scripted_detail::Core> core, std::string adUnit)
    : core_(std::move(core)), adUnit_(std::move(adUnit)) {}

void ScriptedNativeAdLoader::setCallbacks(NativeAdCallbacks callbacks) {
    std::lock_guard lock(mutex_);
    callbacks_ = std::move(callbacks);
}

NativeAdCallbacks ScriptedNativeAdLoader::callbacks() const {
    std::lock_guard lock(mutex_);
    return callbacks_;
}

// May be called repeatedly; each load that fills creates a separate ad.
void ScriptedNativeAdLoader::load(const AdRequest& request) {
    auto core = core_.lock();
    if (!core) return;
    core->record(AdFormat::Native, adUnit_, request);
    const ScriptedLoad outcome = core->nextLoad(AdFormat::Native);
    ScriptedNativeContent content;
    {
        std::lock_guard lock(core->mutex);
        // Copied at the time of the request, so setNativeContent() affects later loads and not one
        // already queued.
        content = core->nativeContent;
    }
    core->deliver([weak = weak_from_this(), outcome, content = std::move(content)] {
        auto loader = weak.lock();
        if (!loader) return;
        const auto cb = loader->callbacks();
        if (outcome.error) {
            callIfSet(cb.onFailedToLoad, *outcome.error);
            return;
        }
        // The ad gets only a weak reference to its loader. If the game keeps the ad but drops the
        // loader, the texts and pictures stay readable while impressions and clicks go nowhere.
        callIfSet(cb.onLoaded, std::make_shared<ScriptedNativeAd>(weak, loader->adUnit_, content));
    });
}

// True sends onImpression, false onClicked. The callback does not say which of the loader's ads it
// came from.
void ScriptedNativeAdLoader::deliverAdEvent(bool impression) {
    auto core = core_.lock();
    if (!core) return;
    core->deliver([weak = weak_from_this(), impression] {
        auto loader = weak.lock();
        if (!loader) return;
        const auto cb = loader->callbacks();
        callIfSet(impression ? cb.onImpression : cb.onClicked);
    });
}

// ---- The network ----------------------------------------------------------------------------------------

ScriptedAdNetwork::ScriptedAdNetwork(ScriptedDelivery delivery)
    : core_(std::make_shared<scripted_detail::Core>(delivery)) {}

ScriptedAdNetwork::~ScriptedAdNetwork() {
    // Stopped before the mutex is taken, since a job still running on the worker may need it, for
    // example to start another load.
    if (core_->worker) core_->worker->stop();
    std::lock_guard lock(core_->mutex);
    // Callbacks still queued for Manual delivery are dropped without running.
    core_->manualQueue.clear();
}

// Affects later initialise() calls only; completions already waiting still need
// completeInitialise().
void ScriptedAdNetwork::setInitialiseCompletes(bool completes) {
    std::lock_guard lock(core_->mutex);
    core_->initCompletes = completes;
}

void ScriptedAdNetwork::completeInitialise() {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(core_->mutex);
        // Swapping empties the list, so each completion is delivered once, and lets the loop run
        // unlocked. A completion that calls initialise() again adds to the new list, not to the
        // one being walked.
        waiting.swap(core_->waitingInit);
    }
    for (auto& completion : waiting) core_->deliver([completion = std::move(completion)] { callIfSet(completion); });
}

// Outcomes scripted for a format queue up and are used in the order given, one per load.
void ScriptedAdNetwork::scriptLoad(AdFormat format, ScriptedLoad outcome) {
    std::lock_guard lock(core_->mutex);
    core_->loads[format].push_back(std::move(outcome));
}

void ScriptedAdNetwork::setDefaultLoad(AdFormat format, ScriptedLoad outcome) {
    std::lock_guard lock(core_->mutex);
    core_->defaultLoads[format] = std::move(outcome);
}

void ScriptedAdNetwork::scriptShow(AdFormat format, ScriptedShow outcome) {
    std::lock_guard lock(core_->mutex);
    core_->shows[format].push_back(std::move(outcome));
}

void ScriptedAdNetwork::setDefaultShow(AdFormat format, ScriptedShow outcome) {
    std::lock_guard lock(core_->mutex);
    core_->defaultShows[format] = std::move(outcome);
}

void ScriptedAdNetwork::setNativeContent(ScriptedNativeContent content) {
    std::lock_guard lock(core_->mutex);
    core_->nativeContent = std::move(content);
}

void ScriptedAdNetwork::initialise(std::function<void()> completion) {
    {
        std::lock_guard lock(core_->mutex);
        // Counts every call, including those whose completion is held back.
        ++core_->initCalls;
        if (!core_->initCompletes) {
            core_->waitingInit.push_back(std::move(completion));
            return;
        }
    }
    core_->deliver([completion = std::move(completion)] { callIfSet(completion); });
}

// The format is not checked here; an ad of a format that is not full-screen is created and then
// refused by its load(). The caller holds the only lasting reference.
std::shared_ptr<FullScreenAd> ScriptedAdNetwork::createFullScreenAd(AdFormat format, std::string adUnit) {
    auto ad = std::make_shared<ScriptedFullScreenAd>(core_, format, std::move(adUnit));
    std::lock_guard lock(core_->mutex);
    core_->ads.push_back(ad);
    return ad;
}

std::shared_ptr<BannerView> ScriptedAdNetwork::createBanner(std::string adUnit, BannerPosition position,
                                                            BannerSize size) {
    auto banner = std::make_shared<ScriptedBannerView>(core_, std::move(adUnit), position, size);
    std::lock_guard lock(core_->mutex);
    core_->banners.push_back(banner);
    return banner;
}

std::shared_ptr<NativeAdLoader> ScriptedAdNetwork::createNativeLoader(std::string adUnit) {
    auto loader = std::make_shared<ScriptedNativeAdLoader>(core_, std::move(adUnit));
    std::lock_guard lock(core_->mutex);
    core_->loaders.push_back(loader);
    return loader;
}

int ScriptedAdNetwork::initialiseCalls() const {
    std::lock_guard lock(core_->mutex);
    return core_->initCalls;
}

std::vector<ScriptedRequestRecord> ScriptedAdNetwork::requests() const {
    std::lock_guard lock(core_->mutex);
    return core_->requests;
}

std::vector<ScriptedRequestRecord> ScriptedAdNetwork::requests(AdFormat format) const {
    std::vector<ScriptedRequestRecord> result;
    // Walks the copy returned by requests(), so moving records out of it leaves the network's own
    // log intact.
    for (auto& record : requests()) {
        if (record.format == format) result.push_back(std::move(record));
    }
    return result;
}

std::vector<std::shared_ptr<ScriptedFullScreenAd>> ScriptedAdNetwork::fullScreenAds() const {
    std::lock_guard lock(core_->mutex);
    return alive(core_->ads);
}

std::vector<std::shared_ptr<ScriptedFullScreenAd>> ScriptedAdNetwork::fullScreenAds(AdFormat format) const {
    auto all = fullScreenAds();
    // Filters the list already copied, after the core's mutex has been released.
    std::erase_if(all, [format](const auto& ad) { return ad->format() != format; });
    return all;
}

std::vector<std::shared_ptr<ScriptedBannerView>> ScriptedAdNetwork::banners() const {
    std::lock_guard lock(core_->mutex);
    return alive(core_->banners);
}

std::vector<std::shared_ptr<ScriptedNativeAdLoader>> ScriptedAdNetwork::nativeLoaders() const {
    std::lock_guard lock(core_->mutex);
    return alive(core_->loaders);
}

bool ScriptedAdNetwork::closeShownAd(std::optional<AdReward> reward) {
    std::shared_ptr<ScriptedFullScreenAd> ad;
    {
        std::lock_guard lock(core_->mutex);
        // The strong reference keeps the ad alive for the call below, which must come after the
        // unlock because userCloses() locks the core's mutex itself.
        ad = core_->showing.lock();
    }
    return ad && ad->userCloses(std::move(reward));
}

// Takes one job at a time and runs it unlocked, so jobs it queues are delivered in the same call.
// If onLoaded shows a rewarded ad with the default outcome, the result is 5: the load, then
// opened, impression, reward and closed. Jobs whose ad is gone count as well. A callback that
// always queues another keeps this from returning.
std::size_t ScriptedAdNetwork::deliverPending() {
    std::size_t delivered = 0;
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(core_->mutex);
            if (core_->manualQueue.empty()) return delivered;
            job = std::move(core_->manualQueue.front());
            core_->manualQueue.pop_front();
        }
        job();
        ++delivered;
    }
}

// With Immediate delivery the queue is never filled, so the result is 0.
std::size_t ScriptedAdNetwork::pendingCallbacks() const {
    if (core_->worker) return core_->worker->pending();
    std::lock_guard lock(core_->mutex);
    return core_->manualQueue.size();
}

bool ScriptedAdNetwork::waitIdle(std::chrono::steady_clock::duration timeout) const {
    // Without a worker there is nothing to wait for: the result is true at once, even if Manual
    // callbacks are still queued.
    return !core_->worker || core_->worker->waitIdle(timeout);
}

std::thread::id ScriptedAdNetwork::callbackThreadId() const {
    return core_->worker ? core_->worker->threadId() : std::thread::id();
}

}  // namespace platform
