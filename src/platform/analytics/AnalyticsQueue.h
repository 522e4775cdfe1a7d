#pragma once
// The analytics collector's outbox: every event, user property change and user id change, kept in an
// SQLite file in the data directory ("analytics-queue.sqlite") until the collector has taken it, so that
// nothing is lost while the network is away or when the process is killed.
//
// One table, in the order the calls came (its row id):
//   analytics_queue(seq INTEGER PRIMARY KEY, kind TEXT, name TEXT, value TEXT, time_micros INTEGER)
// kind is "event" (value: the parameters as a JSON object), "user_property" (value: the property's
// value) or "user_id" (value: the id; empty clears it). time_micros is when the call came, in
// microseconds since the Unix epoch.
//
// The database runs with a write-ahead log, and each write is a transaction of its own, so a process
// killed at any moment leaves every write it finished in the file (synchronous=NORMAL: a power cut, not
// a kill, may cost the last ones). A property set to the value it already has is no change and is not
// written.
//
// Events are sent in windows: consecutive events that share one state of user properties and user id
// (the state as the calls left it before the first of them), at most a given number. When the
// collector has taken them, removeThrough() deletes them together with the property and id changes
// that later ones of the same name have replaced; what is left is always enough to rebuild the state
// of every event still queued.
//
// At most maxEvents events are kept: past that the oldest go, with a count in the log (on the first of
// a run and then every thousandth).
//
// A file that is not a database (damaged, or something else in its place) is kept as
// "<file>.unreadable-<unix time>" with a warning, and a new queue is started. A queue that cannot be
// opened at all logs an error and keeps nothing (isOpen() false); a write that fails costs that row
// and one warning until writing works again.
//
// Thread-safety: every operation is safe from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace platform {

struct QueuedEvent {
    std::int64_t seq = 0;
    std::string name;
    std::string params;  // a JSON object
    std::int64_t timeMicros = 0;

    bool operator==(const QueuedEvent&) const = default;
};

// User properties and user id as the queued calls left them at some point.
struct AnalyticsState {
    std::map<std::string, std::string> userProperties;
    std::string userId;  // empty: none

    bool operator==(const AnalyticsState&) const = default;
};

struct QueueWindow {
    AnalyticsState state;
    std::vector<QueuedEvent> events;
};

class AnalyticsQueue {
public:
    static constexpr std::string_view kFileName = "analytics-queue.sqlite";
    static constexpr std::size_t kMaxEvents = 10000;

    explicit AnalyticsQueue(std::filesystem::path file, std::size_t maxEvents = kMaxEvents);
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    // False when nothing was written (the queue is not open, or the write failed).
    bool addEvent(std::string_view name, std::string_view paramsJson, std::int64_t timeMicros);
    // True also when the value was already the property's (nothing to write).
    bool setUserProperty(std::string_view name, std::string_view value, std::int64_t timeMicros);
    bool setUserId(std::string_view id, std::int64_t timeMicros);

    // The oldest events still queued that share one state, at most `maxEvents`; none when the queue
    // holds no event.
    [[nodiscard]] QueueWindow nextWindow(std::size_t maxEvents) const;
    // Deletes every event up to `seq` and the changes up to it that a later one has replaced.
    void removeThrough(std::int64_t seq);

    [[nodiscard]] std::size_t events() const;
    // Events dropped in this run because the queue was full.
    [[nodiscard]] std::size_t dropped() const;

private:
    bool openLocked();
    bool prepareLocked();
    void closeLocked();
    bool addLocked(std::string_view kind, std::string_view name, std::string_view value, std::int64_t timeMicros);
    bool trimLocked();
    bool pruneLocked(std::int64_t seq);
    bool execLocked(const char* sql);
    void failedLocked(const std::string& what);
    void loadStateLocked();

    const std::filesystem::path file_;
    const std::size_t maxEvents_;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::size_t events_ = 0;
    std::size_t dropped_ = 0;
    // The state after every queued call, to tell a change from a repeat.
    AnalyticsState latest_;
    bool reportedFailure_ = false;
};

}  // namespace platform
