#pragma once
// One analytics backend made of several: every call goes to each of them, in the order given, under
// one lock, so that all of them see the calls of several threads in the same order.
//
// checkDependencies() asks each and answers once, when all have answered: Available when any of them
// is, so that one service that cannot work does not switch off the others.
//
// Thread-safety: every operation is safe from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"

namespace platform {

class TeeAnalytics final : public AnalyticsBackend {
public:
    explicit TeeAnalytics(std::vector<std::unique_ptr<AnalyticsBackend>> backends);
    // The backends go in the order given.
    ~TeeAnalytics() override;
    TeeAnalytics(const TeeAnalytics&) = delete;
    TeeAnalytics& operator=(const TeeAnalytics&) = delete;

    void checkDependencies(std::function<void(DependencyStatus)> done) override;
    void setCollectionEnabled(bool enabled) override;
    void logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) override;
    void setUserProperty(std::string_view name, std::string_view value) override;
    void setUserId(std::string_view id) override;

    [[nodiscard]] const std::vector<std::unique_ptr<AnalyticsBackend>>& backends() const { return backends_; }

private:
    std::vector<std::unique_ptr<AnalyticsBackend>> backends_;
    std::mutex mutex_;
};

}  // namespace platform
