/*
 * Takes analytics calls on the caller's thread, checks them with MeasurementProtocol and writes
 * them to a stored queue; one sender thread turns the oldest queued events into HTTP requests.
 * run() sleeps until there is work and any back-off has passed, then calls sendOne(), which posts
 * and blocks in awaitAnswer() until the client's callback or a time limit ends the wait. mutex_
 * guards the flags, the request id and the answer, and wake_ serves every waiter, so each of them
 * tests its own condition again. failing_, backoff_ and reportedLeftOut_ need no lock, because
 * after construction only the sender uses them.
 */
#include "platform/analytics/CollectorAnalytics.h"

#include <random>
#include <utility>

#include "engine/io/Log.h"
#include "platform/analytics/MeasurementProtocol.h"

namespace platform {

namespace {

// An HTTP client answers every request within its time-out; this is only the guard against one that
// does not keep to it.
constexpr std::chrono::seconds kAnswerGuard{5};

// Rounds to the nearest tenth in whole numbers: 1250 ms gives 13 tenths and so "1.3 s".
std::string seconds(std::chrono::milliseconds wait) {
    const auto tenths = (wait.count() + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// "1 event", "2 events".
std::string events(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " event" : " events");
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "\"" : ", \"") + name + "\"";
    return out;
}

}  // namespace

// Members are built in the header's order, not this list's: url_ reads endpoint_, so endpoint_
// must stay declared before it.
CollectorAnalytics::CollectorAnalytics(CollectorEndpoint endpoint, std::string appInstanceId,
                                       std::filesystem::path queueFile, std::unique_ptr<HttpClient> http,
                                       CollectorTiming timing, std::size_t maxEvents)
    : endpoint_(std::move(endpoint)),
      url_(MeasurementProtocol::collectUrl(endpoint_.url, endpoint_.appId, endpoint_.secret)),
      appInstanceId_(std::move(appInstanceId)),
      timing_(timing),
      queue_(std::move(queueFile), maxEvents),
      http_(std::move(http)),
      backoff_(timing.firstRetry, timing.longestRetry, std::random_device{}()) {
    engine::log::info("Analytics collector: delivering to " + urlForLog(endpoint_.url) + " from the queue \"" +
                      queue_.file().string() + "\" (" + events(queue_.events()) + " waiting)");
    // Started last, when every member the thread uses exists. kicked_ begins as true, so its first
    // pass looks for events an earlier run left behind.
    sender_ = std::thread([this] { run(); });
}

// The order matters: drain while the sender still works, then raise the flag, join, and destroy
// the client last.
CollectorAnalytics::~CollectorAnalytics() {
    if (timing_.drainOnClose.count() > 0 && !waitUntilSent(timing_.drainOnClose)) {
        engine::log::info("Analytics collector: " + events(queue_.events()) +
                          " still queued at the end; they go out with the next start");
    }
    {
        // Set under the lock, or the sender could test the flag, miss the notification and then
        // sleep for good.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The join comes before the client goes, since sendOne() may still be using it. The explicit
    // reset is needed too: mutex_, wake_ and answer_ are declared after http_ and would otherwise
    // be destroyed before it, while a callback could still use them.
    sender_.join();
    // No answer runs once the client is gone, so nothing touches this object any more.
    http_.reset();
}

void CollectorAnalytics::kick() {
    {
        std::lock_guard lock(mutex_);
        kicked_ = true;
    }
    // All waiters are woken because the sender, waitUntilSent() and setCollectionEnabled() share
    // wake_; waking just one could pick the wrong thread.
    wake_.notify_all();
}

void CollectorAnalytics::checkDependencies(std::function<void(DependencyStatus)> done) {
    const DependencyStatus status = queue_.isOpen() ? DependencyStatus::Available : DependencyStatus::Unavailable;
    if (done) done(status);
}

void CollectorAnalytics::setCollectionEnabled(bool enabled) {
    {
        std::unique_lock lock(mutex_);
        enabled_ = enabled;
        // Turning collection on must make the sender look at what was queued before. Turning it
        // off sets this as well, but run() goes on waiting while enabled_ is false.
        kicked_ = true;
        // Once collection is off, no request may start: one being handed over right now is waited for.
        if (!enabled) wake_.wait(lock, [this] { return !posting_; });
    }
    wake_.notify_all();
}

void CollectorAnalytics::logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) {
    {
        std::lock_guard lock(mutex_);
        if (!enabled_) return;
    }
    const std::optional<MeasurementProtocol::Event> event = MeasurementProtocol::event(name, params);
    if (!event) return;
    // The sender is woken only when the queue reports the event as added.
    if (queue_.addEvent(event->name, event->params, MeasurementProtocol::nowMicros())) kick();
}

void CollectorAnalytics::setUserProperty(std::string_view name, std::string_view value) {
    {
        std::lock_guard lock(mutex_);
        if (!enabled_) return;
    }
    const auto property = MeasurementProtocol::userProperty(name, value);
    if (!property) return;
    // No kick here: properties travel with events, and sendOne() posts nothing when no event is
    // queued.
    queue_.setUserProperty(property->first, property->second, MeasurementProtocol::nowMicros());
}

void CollectorAnalytics::setUserId(std::string_view id) {
    {
        std::lock_guard lock(mutex_);
        if (!enabled_) return;
    }
    // An empty id is stored as well; request() then leaves "user_id" out.
    queue_.setUserId(MeasurementProtocol::userId(id), MeasurementProtocol::nowMicros());
}

bool CollectorAnalytics::waitUntilSent(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Events stay queued until they are answered, and inFlight_ is cleared after their removal, so
    // both tests together mean that sendOne() has finished with them. The predicate also ends the
    // wait when collection is off, and the last test turns that case into false.
    return wake_.wait_for(lock, timeout, [this] { return !enabled_ || (!inFlight_ && queue_.events() == 0); }) &&
           enabled_;
}

void CollectorAnalytics::run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                // Every wake-up goes through all the tests again, with stopping first, so closing
                // also cuts a back-off short.
                if (stopping_) return;
                if (!enabled_ || !kicked_) {
                    wake_.wait(lock);
                } else if (std::chrono::steady_clock::now() < retryAt_) {
                    // An event logged during a back-off wakes the thread, but does not bring the
                    // next attempt forward.
                    wake_.wait_until(lock, retryAt_);
                } else {
                    break;
                }
            }
            // Cleared before the queue is read: a write after this kicks again.
            kicked_ = false;
        }
        const Step step = sendOne();
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // More may wait after a request: 60 events at 25 a request take three passes, and a
            // fourth finds nothing and returns Idle. Idle because collection is off needs no kick
            // here, as turning it on sets one.
            if (step != Step::Idle) kicked_ = true;
            if (step == Step::Retry) {
                const std::chrono::milliseconds wait = backoff_.next();
                retryAt_ = std::chrono::steady_clock::now() + wait;
                engine::log::info("Analytics collector: next attempt in " + seconds(wait));
            }
        }
        // waitUntilSent() looks again.
        wake_.notify_all();
    }
}

std::optional<HttpResult> CollectorAnalytics::awaitAnswer() {
    std::unique_lock lock(mutex_);
    // With the standard 10 s time-out the guard ends the wait after 15 s.
    const auto guard = std::chrono::steady_clock::now() + timing_.requestTimeout + kAnswerGuard;
    wake_.wait_until(lock, guard, [this] { return answer_.has_value() || stopping_; });
    // Closing ends the first wait early; the request then gets answerOnClose more to finish.
    if (!answer_ && stopping_) wake_.wait_for(lock, timing_.answerOnClose, [this] { return answer_.has_value(); });
    if (!answer_ && !stopping_) {
        // Status 0 makes sendOne() treat this as a failed attempt and retry. During closing no
        // answer is made up, and the caller gets none.
        answer_ = HttpResult{false, 0, {}, "no answer from the HTTP client in time", true};
    }
    std::optional<HttpResult> answer = std::move(answer_);
    // A moved-from optional still holds a value, so it has to be emptied explicitly.
    answer_.reset();
    return answer;
}

CollectorAnalytics::Step CollectorAnalytics::sendOne() {
    const QueueWindow window = queue_.nextWindow(MeasurementProtocol::kEventsPerRequest);
    if (window.events.empty()) return Step::Idle;
    const MeasurementProtocol::Request request =
        MeasurementProtocol::request(appInstanceId_, window, MeasurementProtocol::nowMicros());
    if (request.stale > 0) {
        engine::log::warning("Analytics collector: " + events(request.stale) + " older than " +
                             std::to_string(MeasurementProtocol::kOldestEvent.count()) +
                             " hours dropped; the collector takes none that old");
    }
    // Logged again only when the list of names changes, not with every request.
    if (!request.leftOutProperties.empty() && request.leftOutProperties != reportedLeftOut_) {
        reportedLeftOut_ = request.leftOutProperties;
        engine::log::warning("Analytics collector: user properties past the first " +
                             std::to_string(MeasurementProtocol::kUserProperties) +
                             " left out of the requests: " + joined(request.leftOutProperties));
    }
    // No body means that every event in the window was too old or too large. They are removed
    // without a request, and Done sends run() straight on to the rest of the queue.
    if (request.body.empty()) {
        queue_.removeThrough(request.through);
        return Step::Done;
    }

    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        // Tested under the same lock that sets posting_, so setCollectionEnabled(false) either
        // stops this request or waits until it has been handed over.
        if (!enabled_ || stopping_) return Step::Idle;
        inFlight_ = true;
        posting_ = true;
        // An answer that came after the guard gave up still matched the old id; cleared here, it
        // cannot pass for the new request's answer.
        answer_.reset();
        id = ++requestId_;
    }
    // Posted without the lock, because the callback takes mutex_ and would deadlock if the client
    // answered from inside post().
    http_->post(
        url_, request.body, "application/json",
        [this, id](const HttpResult& result) {
            {
                std::lock_guard lock(mutex_);
                if (id != requestId_) return;
                answer_ = result;
            }
            wake_.notify_all();
        },
        HttpOptions{timing_.requestTimeout});
    {
        std::lock_guard lock(mutex_);
        // The handover is over, so setCollectionEnabled(false) may return now without waiting for
        // the answer.
        posting_ = false;
    }
    wake_.notify_all();
    const std::optional<HttpResult> answer = awaitAnswer();
    // Retry stands unless the collector took or refused the request, so a 302, a 500 and a
    // time-out all leave the events queued.
    Step step = Step::Retry;
    if (answer && answer->status >= 200 && answer->status < 300) {
        // Also removes the stale and oversized events that request() passed over on the way.
        queue_.removeThrough(request.through);
        if (failing_) engine::log::info("Analytics collector: delivering again");
        failing_ = false;
        backoff_.reset();
        step = Step::Done;
    } else if (answer && answer->status >= 400 && answer->status < 500 && answer->status != 429) {
        queue_.removeThrough(request.through);
        engine::log::warning("Analytics collector: the collector refused a request of " + events(request.events) +
                             " with HTTP " + std::to_string(answer->status) +
                             "; dropped, since it would never take them");
        // The next request is a different one, so it does not inherit a long wait.
        backoff_.reset();
        step = Step::Done;
    } else if (answer) {
        const std::string why = answer->status > 0 ? "HTTP " + std::to_string(answer->status) : answer->error;
        // Only the first failure in a row is a warning; later ones are logged as info until a
        // delivery succeeds.
        if (!failing_) {
            engine::log::warning("Analytics collector: " + urlForLog(endpoint_.url) + " did not take " +
                                 events(request.events) + " (" + why + "); " + events(queue_.events()) +
                                 " in the queue");
        } else {
            engine::log::info("Analytics collector: still not delivering (" + why + ")");
        }
        failing_ = true;
    }
    {
        std::lock_guard lock(mutex_);
        inFlight_ = false;
        if (!answer) ++requestId_;  // whatever comes late is for no one
    }
    return step;
}

}  // namespace platform
