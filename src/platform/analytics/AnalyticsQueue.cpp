/*
 * Keeps analytics calls in one SQLite table, where the row id gives the order in which events and
 * state changes happened. Each public operation takes mutex_ once and then works through the
 * *Locked helpers, which expect it to be held already. Adding goes through addLocked(), which
 * trims the oldest events when the queue is full; a sender reads a batch with nextWindow() and,
 * after delivery, passes the last event's seq to removeThrough(). Both ways of deleting events
 * finish with pruneLocked(), so the remaining change rows can still rebuild the state of the
 * remaining events. A null db_ means the queue is not open.
 */
#include "platform/analytics/AnalyticsQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "engine/io/Log.h"

namespace platform {

namespace {

constexpr std::string_view kEvent = "event";
constexpr std::string_view kUserProperty = "user_property";
constexpr std::string_view kUserId = "user_id";

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // A failed prepare leaves stmt_ null. step() then returns the connection's error code, so
        // callers that compare with SQLITE_ROW or SQLITE_DONE notice the failure without a
        // separate check.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    [[nodiscard]] bool ok() const { return stmt_ != nullptr; }
    void bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view need not
        // outlive it.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return stmt_ ? sqlite3_step(stmt_) : sqlite3_errcode(db_); }
    [[nodiscard]] std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    [[nodiscard]] std::string text(int column) const {
        // The text is fetched before its length, because sqlite3_column_bytes() then reports the
        // size of that same UTF-8 form. A NULL column becomes an empty string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Applies one queued change to a state; false when it changes nothing.
bool apply(AnalyticsState& state, std::string_view kind, const std::string& name, const std::string& value) {
    if (kind == kUserId) {
        if (state.userId == value) return false;
        state.userId = value;
        return true;
    }
    auto [it, inserted] = state.userProperties.try_emplace(name, value);
    if (inserted) return true;
    if (it->second == value) return false;
    it->second = value;
    return true;
}

// Finds a free name by adding a counter when the second is already taken: "q.unreadable-100" is
// followed by "q.unreadable-100-2", then "q.unreadable-100-3".
std::filesystem::path asideName(const std::filesystem::path& file) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::filesystem::path aside = file;
    aside += ".unreadable-" + std::to_string(seconds);
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = file;
        aside += ".unreadable-" + std::to_string(seconds) + "-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

AnalyticsQueue::AnalyticsQueue(std::filesystem::path file, std::size_t maxEvents)
    : file_(std::move(file)), maxEvents_(maxEvents) {
    std::lock_guard lock(mutex_);
    openLocked();
}

AnalyticsQueue::~AnalyticsQueue() {
    std::lock_guard lock(mutex_);
    closeLocked();
}

bool AnalyticsQueue::isOpen() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

void AnalyticsQueue::closeLocked() {
    if (!db_) return;
    // Callers that want the error text must read it before this, since sqlite3_errmsg() needs the
    // handle.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool AnalyticsQueue::execLocked(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// May return false with db_ still set: SQLite normally hands out a handle even when opening fails,
// and it carries the error. openLocked() reads the code and message from it and then closes it.
bool AnalyticsQueue::prepareLocked() {
    // NOMUTEX turns off SQLite's own locking of the connection, so every use of db_ depends on
    // mutex_ being held.
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return false;
    // Another process on the same data directory (a second game) holds the lock only for a moment.
    sqlite3_busy_timeout(db_, 2000);
    std::string mode;
    const int journal = sqlite3_exec(
        db_, "PRAGMA journal_mode=WAL",
        [](void* out, int columns, char** values, char**) {
            if (columns > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &mode, nullptr);
    if (journal != SQLITE_OK) return false;
    if (mode != "wal") {
        engine::log::warning("Analytics queue: \"" + file_.string() + "\" runs without a write-ahead log (" + mode +
                             ")");
    }
    return execLocked("PRAGMA synchronous=NORMAL") &&
           execLocked(
               "CREATE TABLE IF NOT EXISTS analytics_queue (seq INTEGER PRIMARY KEY, kind TEXT NOT NULL, "
               "name TEXT NOT NULL, value TEXT NOT NULL, time_micros INTEGER NOT NULL)");
}

bool AnalyticsQueue::openLocked() {
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (!prepareLocked()) {
        // Code and message are taken before closeLocked() drops the handle.
        const int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        closeLocked();
        // Only a file whose content is bad is moved aside. Other failures, such as a missing
        // permission or a lock held too long, leave the file where it is.
        if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT) {
            engine::log::error("Analytics queue: cannot open \"" + file_.string() + "\": " + reason +
                               "; nothing is queued for the collector");
            return false;
        }
        // Kept, never destroyed: someone may want to look at it. Its log files go with it.
        const std::filesystem::path aside = asideName(file_);
        std::filesystem::rename(file_, aside, ec);
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path from = file_, to = aside;
            from += suffix;
            to += suffix;
            // A separate error code, so that `ec` still holds the result of renaming the main file
            // when it is checked after the loop.
            std::error_code ignored;
            if (std::filesystem::exists(from, ignored)) std::filesystem::rename(from, to, ignored);
        }
        if (ec) {
            engine::log::error("Analytics queue: \"" + file_.string() + "\" is not readable (" + reason +
                               ") and cannot be moved aside: " + ec.message() + "; nothing is queued");
            return false;
        }
        engine::log::warning("Analytics queue: \"" + file_.string() + "\" is not readable (" + reason +
                             "); kept as \"" + aside.string() + "\", starting a new queue");
        if (!prepareLocked()) {
            engine::log::error("Analytics queue: cannot open \"" + file_.string() +
                               "\": " + (db_ ? sqlite3_errmsg(db_) : "out of memory") + "; nothing is queued");
            closeLocked();
            return false;
        }
    }
    // The count covers events left by earlier runs, so the limit applies to the file as a whole
    // and not just to this run.
    Statement count(db_, "SELECT COUNT(*) FROM analytics_queue WHERE kind = 'event'");
    events_ = count.step() == SQLITE_ROW ? static_cast<std::size_t>(count.integer(0)) : 0;
    loadStateLocked();
    return true;
}

void AnalyticsQueue::loadStateLocked() {
    latest_ = {};
    // Replaying in seq order lets the last value of each name win. Pruned rows are not missed,
    // since pruning only removes a change that a later one of the same kind and name has replaced.
    Statement rows(db_, "SELECT kind, name, value FROM analytics_queue WHERE kind <> 'event' ORDER BY seq");
    while (rows.step() == SQLITE_ROW) apply(latest_, rows.text(0), rows.text(1), rows.text(2));
}

void AnalyticsQueue::failedLocked(const std::string& what) {
    // One flag serves failed writes and failed removals alike; only a successful addLocked()
    // clears it, so repeated failures in between stay silent.
    if (reportedFailure_) return;
    reportedFailure_ = true;
    engine::log::warning("Analytics queue: " + what + ": " + sqlite3_errmsg(db_));
}

bool AnalyticsQueue::addLocked(std::string_view kind, std::string_view name, std::string_view value,
                               std::int64_t timeMicros) {
    if (!db_) return false;
    const bool event = kind == kEvent;
    // Only events count towards the limit; property and id changes are written even when the queue
    // is full.
    const bool full = event && events_ >= maxEvents_;
    // The insert and what it pushes out of a full queue are one write.
    if (full && !execLocked("BEGIN IMMEDIATE")) {
        failedLocked("writing to \"" + file_.string() +
                     "\" failed; calls are not queued for the collector until "
                     "it works again");
        return false;
    }
    Statement insert(db_, "INSERT INTO analytics_queue (kind, name, value, time_micros) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, kind);
    insert.bind(2, name);
    insert.bind(3, value);
    insert.bind(4, timeMicros);
    bool written = insert.step() == SQLITE_DONE;
    // Counted before trimLocked(), which relies on events_ including the new row.
    if (written && event) ++events_;
    if (written && full) written = trimLocked();
    if (full) {
        if (written) written = execLocked("COMMIT");
        if (!written) {
            execLocked("ROLLBACK");
            // The rolled-back count is read again rather than guessed.
            Statement count(db_, "SELECT COUNT(*) FROM analytics_queue WHERE kind = 'event'");
            events_ = count.step() == SQLITE_ROW ? static_cast<std::size_t>(count.integer(0)) : events_;
        }
    }
    if (!written) {
        failedLocked("writing to \"" + file_.string() +
                     "\" failed; calls are not queued for the collector until "
                     "it works again");
        return false;
    }
    if (reportedFailure_) {
        reportedFailure_ = false;
        engine::log::info("Analytics queue: writing to \"" + file_.string() + "\" again");
    }
    return true;
}

bool AnalyticsQueue::trimLocked() {
    // At least 1 here, as the caller has just added an event to a full queue, so `excess - 1`
    // cannot wrap. With a limit of 100 and events_ at 101, excess is 1 and OFFSET 0 picks the
    // oldest event; a file opened with 150 events gives 151, excess 51 and OFFSET 50, which cuts
    // the surplus in one go.
    const std::size_t excess = events_ - maxEvents_;
    Statement cut(db_, "SELECT seq FROM analytics_queue WHERE kind = 'event' ORDER BY seq LIMIT 1 OFFSET ?1");
    cut.bind(1, static_cast<std::int64_t>(excess - 1));
    if (cut.step() != SQLITE_ROW) return false;
    const std::int64_t through = cut.integer(0);
    Statement remove(db_, "DELETE FROM analytics_queue WHERE kind = 'event' AND seq <= ?1");
    remove.bind(1, through);
    if (remove.step() != SQLITE_DONE) return false;
    const auto gone = static_cast<std::size_t>(sqlite3_changes(db_));
    if (!pruneLocked(through)) return false;
    events_ -= gone;
    const std::size_t before = dropped_;
    dropped_ += gone;
    // Logs on the first drop and whenever the total crosses a thousand: going from 999 to 1000
    // changes the quotient from 0 to 1, going from 1000 to 1001 does not.
    if (before == 0 || before / 1000 != dropped_ / 1000) {
        engine::log::warning("Analytics queue: full at " + std::to_string(maxEvents_) + " events; " +
                             std::to_string(dropped_) + " of the oldest dropped so far in this run");
    }
    return true;
}

// Deletes a change only if a later one of the same kind and name also lies at or before `seq`.
// With a property set at 1, 3 and 7, pruning through 5 deletes row 1 and keeps row 3, because an
// event at 6 still needs its value. Id changes share one empty name, so they replace each other.
// Callers run this in the same transaction as the event delete.
bool AnalyticsQueue::pruneLocked(std::int64_t seq) {
    Statement prune(db_,
                    "DELETE FROM analytics_queue WHERE kind <> 'event' AND seq <= ?1 AND EXISTS (SELECT 1 FROM "
                    "analytics_queue AS later WHERE later.kind = analytics_queue.kind AND later.name = "
                    "analytics_queue.name AND later.seq > analytics_queue.seq AND later.seq <= ?1)");
    prune.bind(1, seq);
    return prune.step() == SQLITE_DONE;
}

bool AnalyticsQueue::addEvent(std::string_view name, std::string_view paramsJson, std::int64_t timeMicros) {
    std::lock_guard lock(mutex_);
    return addLocked(kEvent, name, paramsJson, timeMicros);
}

bool AnalyticsQueue::setUserProperty(std::string_view name, std::string_view value, std::int64_t timeMicros) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    // An unchanged value needs no row, which also keeps it from splitting a window later.
    if (auto it = latest_.userProperties.find(std::string(name));
        it != latest_.userProperties.end() && it->second == value)
        return true;
    if (!addLocked(kUserProperty, name, value, timeMicros)) return false;
    // Updated only after the row is written; after a failed write, setting the same value again is
    // still seen as a change and tried anew.
    latest_.userProperties[std::string(name)] = std::string(value);
    return true;
}

bool AnalyticsQueue::setUserId(std::string_view id, std::int64_t timeMicros) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    if (latest_.userId == id) return true;
    if (!addLocked(kUserId, "", id, timeMicros)) return false;
    latest_.userId = std::string(id);
    return true;
}

// Rebuilds the state before the oldest event, then collects events until the limit or the first
// real change. For property a=1, event 2, event 3, a=2, event 5 it returns events 2 and 3 with
// a=1; once those are removed, the next call returns event 5 with a=2.
QueueWindow AnalyticsQueue::nextWindow(std::size_t maxEvents) const {
    std::lock_guard lock(mutex_);
    QueueWindow window;
    if (!db_ || maxEvents == 0) return window;
    Statement first(db_, "SELECT seq FROM analytics_queue WHERE kind = 'event' ORDER BY seq LIMIT 1");
    if (first.step() != SQLITE_ROW) return window;
    const std::int64_t from = first.integer(0);
    Statement before(db_,
                     "SELECT kind, name, value FROM analytics_queue WHERE kind <> 'event' AND seq < ?1 ORDER BY seq");
    before.bind(1, from);
    while (before.step() == SQLITE_ROW) apply(window.state, before.text(0), before.text(1), before.text(2));
    Statement rows(db_, "SELECT seq, kind, name, value, time_micros FROM analytics_queue WHERE seq >= ?1 ORDER BY seq");
    rows.bind(1, from);
    // A running copy to compare changes against; window.state must stay as it was before the first
    // event.
    AnalyticsState state = window.state;
    // The first row is the event at `from`, so a window that gets this far normally holds at least
    // one event. Changes that repeat the current value are passed over without ending it.
    while (window.events.size() < maxEvents && rows.step() == SQLITE_ROW) {
        const std::string kind = rows.text(1);
        if (kind == kEvent) {
            window.events.push_back({rows.integer(0), rows.text(2), rows.text(3), rows.integer(4)});
        } else if (apply(state, kind, rows.text(2), rows.text(3))) {
            // The events after a change carry other properties: they go in a request of their own.
            break;
        }
    }
    return window;
}

void AnalyticsQueue::removeThrough(std::int64_t seq) {
    std::lock_guard lock(mutex_);
    if (!db_) return;
    // Takes the write lock at once, so deleting the events and pruning the changes succeed or fail
    // together.
    bool done = execLocked("BEGIN IMMEDIATE");
    std::size_t gone = 0;
    if (done) {
        Statement remove(db_, "DELETE FROM analytics_queue WHERE kind = 'event' AND seq <= ?1");
        remove.bind(1, seq);
        done = remove.step() == SQLITE_DONE;
        gone = done ? static_cast<std::size_t>(sqlite3_changes(db_)) : 0;
    }
    done = done && pruneLocked(seq) && execLocked("COMMIT");
    if (!done) {
        // Reported before the rollback, because sqlite3_errmsg() describes the most recent call on
        // the connection.
        failedLocked("removing sent events from \"" + file_.string() + "\" failed; they will be sent again");
        execLocked("ROLLBACK");
        return;
    }
    // Adjusted only after the commit, so a rollback leaves the count alone. The min() keeps it
    // from wrapping below zero if more rows went than this object had counted, for example events
    // added by another process on the same file.
    events_ -= std::min(gone, events_);
}

std::size_t AnalyticsQueue::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::size_t AnalyticsQueue::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace platform
