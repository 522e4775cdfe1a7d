#pragma once
// The analytics backend that delivers to the analytics collector over its measurement protocol for app
// streams (MeasurementProtocol), offline first: every event, user property change and user id change
// is written to the queue (AnalyticsQueue) on the caller's thread, and a sender thread of its own takes
// the oldest events from there in requests of at most 25 and hands them to the HTTP client.
//
// A request leaves the queue only when the collector answers it with a status below 300. No answer (no
// network, the time-out), a 5xx or a 429, or any other status the collector may take later, keeps it
// and waits with RetryBackoff before the next attempt (1 s doubling to 5 min unless set); a 4xx other
// than 429 drops the request with a log line, since it will never be taken. One request is in flight at
// a time, in the queue's order, so a process killed between an answer and the removal sends that one
// request again after its restart; nothing else is ever sent twice.
//
// While collection is off nothing is queued and no request starts (one already in flight when it goes
// off is answered as usual); what was queued before waits for collection to be on again.
//
// Closing (the destructor) waits up to drainOnClose for the queue to empty (the simulator's end), then
// up to answerOnClose for a request still in flight; one cut off there may arrive twice.
//
// The secret goes into the request address only; no log line carries it.
//
// Thread-safety: every operation is safe from any thread. checkDependencies() answers before it
// returns: Available when the queue could be opened.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/RetryBackoff.h"
#include "platform/http/HttpClient.h"

namespace platform {

// Where the collector is.
struct CollectorEndpoint {
    std::string url;  // base address, "http://..." or "https://..."; empty: no collector
    std::string appId;
    std::string secret;

    bool operator==(const CollectorEndpoint&) const = default;
};

struct CollectorTiming {
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds longestRetry{std::chrono::minutes(5)};
    std::chrono::milliseconds requestTimeout{10000};
    std::chrono::milliseconds drainOnClose{0};
    std::chrono::milliseconds answerOnClose{2000};

    bool operator==(const CollectorTiming&) const = default;
};

class CollectorAnalytics final : public AnalyticsBackend {
public:
    // `appInstanceId`: 32 lower-case hex digits, the same for the life of the install.
    CollectorAnalytics(CollectorEndpoint endpoint, std::string appInstanceId, std::filesystem::path queueFile,
                       std::unique_ptr<HttpClient> http, CollectorTiming timing = {},
                       std::size_t maxEvents = AnalyticsQueue::kMaxEvents);
    ~CollectorAnalytics() override;
    CollectorAnalytics(const CollectorAnalytics&) = delete;
    CollectorAnalytics& operator=(const CollectorAnalytics&) = delete;

    void checkDependencies(std::function<void(DependencyStatus)> done) override;
    void setCollectionEnabled(bool enabled) override;
    void logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) override;
    void setUserProperty(std::string_view name, std::string_view value) override;
    void setUserId(std::string_view id) override;

    // True when no event waits in the queue or in flight, at once or within `timeout`; false at once
    // while collection is off.
    bool waitUntilSent(std::chrono::milliseconds timeout);
    [[nodiscard]] std::size_t queuedEvents() const { return queue_.events(); }

private:
    enum class Step { Idle, Done, Retry };

    void run();
    Step sendOne();
    // The collector's answer to the request in flight; none when closing gave up on it.
    std::optional<HttpResult> awaitAnswer();
    void kick();

    const CollectorEndpoint endpoint_;
    const std::string url_;
    const std::string appInstanceId_;
    const CollectorTiming timing_;
    AnalyticsQueue queue_;
    std::unique_ptr<HttpClient> http_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool enabled_ = true;
    bool stopping_ = false;
    // Something may wait in the queue (set by every write, and at the start for what earlier runs left).
    bool kicked_ = true;
    bool inFlight_ = false;
    // The sender is handing a request to the HTTP client.
    bool posting_ = false;
    // The request in flight; an answer for another one is dropped.
    std::uint64_t requestId_ = 0;
    std::optional<HttpResult> answer_;
    std::chrono::steady_clock::time_point retryAt_{};
    RetryBackoff backoff_;
    bool failing_ = false;
    std::vector<std::string> reportedLeftOut_;
    std::thread sender_;
};

}  // namespace platform
