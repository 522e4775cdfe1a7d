/*
 * Forwards the game's analytics calls to a backend and decides at start-up whether they may pass.
 * The backend's answer to init() is posted to the frame loop, where onDependencies() enables
 * collection or starts the dropping; both paths raise onInit_. Until that answer comes, calls are
 * forwarded, because dropping() turns true only on a refusal. The statics find the manager through
 * current_, and logEvent() updates the user properties ahead of the event.
 */
#include "game/analytics/FirebaseAnalyticsManager.h"

#include <string>

#include "engine/core/MainThreadQueue.h"
#include "engine/io/Log.h"
#include "game/analytics/ReffererInfo.h"
#include "game/data/UserData.h"

std::atomic<FirebaseAnalyticsManager*> FirebaseAnalyticsManager::current_{nullptr};

FirebaseAnalyticsManager::FirebaseAnalyticsManager(platform::AnalyticsBackend& backend,
                                                   engine::MainThreadQueue& mainThread, ProfileSource profile)
    : backend_(backend),
      mainThread_(mainThread),
      profile_(std::move(profile)),
      frameLoopThread_(std::this_thread::get_id()) {
    // Published once all members are initialised; the release pairs with the acquire in current(),
    // so another thread that sees the pointer sees them too.
    current_.store(this, std::memory_order_release);
}

FirebaseAnalyticsManager::~FirebaseAnalyticsManager() {
    FirebaseAnalyticsManager* self = this;
    // Clears the pointer only if it still names this manager: when B was made after A, destroying
    // A leaves B current.
    current_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

FirebaseAnalyticsManager* FirebaseAnalyticsManager::current() {
    return current_.load(std::memory_order_acquire);
}

void FirebaseAnalyticsManager::init() {
    // checking_ is not reset, so a second init() neither asks again nor signals.
    if (checking_) return;
    checking_ = true;
    std::weak_ptr<int> alive = alive_;
    engine::MainThreadQueue* queue = &mainThread_;
    backend_.checkDependencies([this, alive, queue](platform::DependencyStatus status) {
        queue->post([this, alive, status] {
            // The manager may be destroyed before this runs; its alive_ then expires and the
            // answer is dropped without touching this.
            if (!alive.expired()) onDependencies(status);
        });
    });
}

void FirebaseAnalyticsManager::onDependencies(platform::DependencyStatus status) {
    dependencyStatus = status;
    if (status == platform::DependencyStatus::Available) {
        engine::log::info("FINISH INIT FIREBASE");
        InitializeFirebase();
        return;
    }
    engine::log::error("Could not resolve all Firebase dependencies: " + std::string(platform::toString(status)));
    // Start-up waits for this module, so it must signal; with collection off nothing half-works.
    unavailable_.store(true, std::memory_order_release);
    backend_.setCollectionEnabled(false);
    onInit_.raise();
}

void FirebaseAnalyticsManager::InitializeFirebase() {
    backend_.setCollectionEnabled(true);
    firebaseInitialized = true;
    onInit_.raise();
}

void FirebaseAnalyticsManager::logEvent(std::string_view name,
                                        const std::vector<platform::AnalyticsParam>& parameters) {
    if (dropping()) return;
    Snapshot properties;
    if (std::this_thread::get_id() == frameLoopThread_) {
        // Without a profile the previous snapshot stays in use; a profile without a record empties
        // the counters instead.
        if (UserData* user = profile_ ? profile_() : nullptr) {
            std::lock_guard lock(snapshotMutex_);
            snapshot_.level = user->level;
            snapshot_.counters =
                user->reffererInfo ? user->reffererInfo->analyticsParametrs : std::vector<AnalyticsParametr>{};
        }
    }
    {
        std::lock_guard lock(snapshotMutex_);
        // Copied so that the calls below run without holding the mutex.
        properties = snapshot_;
    }
    ReffererInfo::UpdateUserParametrs(properties.level, properties.counters);
    backend_.logEvent(name, parameters);
}

void FirebaseAnalyticsManager::LogEvent(std::string_view name,
                                        const std::vector<platform::AnalyticsParam>& parameters) {
    if (FirebaseAnalyticsManager* self = current()) self->logEvent(name, parameters);
}

void FirebaseAnalyticsManager::LogEventWithoutRefresh(std::string_view name) {
    // Read once, so the null test and the call use the same pointer.
    FirebaseAnalyticsManager* self = current();
    if (self && !self->dropping()) self->backend_.logEvent(name, {});
}

void FirebaseAnalyticsManager::SetUserProperty(std::string_view name, std::string_view value) {
    FirebaseAnalyticsManager* self = current();
    if (self && !self->dropping()) self->backend_.setUserProperty(name, value);
}

void FirebaseAnalyticsManager::SetUserId(std::string_view id) {
    FirebaseAnalyticsManager* self = current();
    if (self && !self->dropping()) self->backend_.setUserId(id);
}
