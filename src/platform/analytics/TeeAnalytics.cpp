/*
 * Forwards each call to its backends in turn while holding one mutex, except the dependency check,
 * which gathers the answers in a shared tally and passes on one result. The list of backends does
 * not change between construction and destruction, so the check walks it without the mutex.
 */
#include "platform/analytics/TeeAnalytics.h"

#include <utility>

namespace platform {

TeeAnalytics::TeeAnalytics(std::vector<std::unique_ptr<AnalyticsBackend>> backends) : backends_(std::move(backends)) {
    // Null entries go here, since the loops below call through the pointers unchecked.
    std::erase(backends_, nullptr);
}

TeeAnalytics::~TeeAnalytics() {
    // Reset one by one because a vector does not promise the order in which it destroys its
    // elements.
    for (auto& backend : backends_) backend.reset();
}

void TeeAnalytics::checkDependencies(std::function<void(DependencyStatus)> done) {
    struct Tally {
        std::mutex mutex;
        std::size_t waiting = 0;
        bool available = false;
        std::function<void(DependencyStatus)> done;
    };
    auto tally = std::make_shared<Tally>();
    // Set to the full count before the first backend is asked, or an immediate answer would end
    // the tally early. A backend that never answers keeps done from being called.
    tally->waiting = backends_.size();
    tally->done = std::move(done);
    if (backends_.empty()) {
        if (tally->done) tally->done(DependencyStatus::Unavailable);
        return;
    }
    // Not under the lock: an answer may come before the call returns, and log through this backend.
    for (const auto& backend : backends_) {
        backend->checkDependencies([tally](DependencyStatus status) {
            std::function<void(DependencyStatus)> answer;
            bool available = false;
            {
                std::lock_guard lock(tally->mutex);
                tally->available = tally->available || status == DependencyStatus::Available;
                // With two backends, the first answer returns here and the second takes the
                // callback out.
                if (--tally->waiting > 0) return;
                answer = std::move(tally->done);
                available = tally->available;
            }
            if (answer) answer(available ? DependencyStatus::Available : DependencyStatus::Unavailable);
        });
    }
}

void TeeAnalytics::setCollectionEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    for (const auto& backend : backends_) backend->setCollectionEnabled(enabled);
}

void TeeAnalytics::logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) {
    std::lock_guard lock(mutex_);
    for (const auto& backend : backends_) backend->logEvent(name, params);
}

void TeeAnalytics::setUserProperty(std::string_view name, std::string_view value) {
    std::lock_guard lock(mutex_);
    for (const auto& backend : backends_) backend->setUserProperty(name, value);
}

void TeeAnalytics::setUserId(std::string_view id) {
    std::lock_guard lock(mutex_);
    for (const auto& backend : backends_) backend->setUserId(id);
}

}  // namespace platform
