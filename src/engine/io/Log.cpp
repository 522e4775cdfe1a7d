/*
 * Sends lines at or above a minimum level to stderr, if enabled, and to the registered sinks. The
 * settings and the sink list live in one process-wide state. RecordingLogSink stores what it
 * receives behind a mutex of its own, and ScopedLogCapture keeps one registered for as long as it
 * lives.
 */
#include "engine/io/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine {

std::string_view toString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void RecordingLogSink::write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(line)});
}

// Returns a copy, so the caller can read it without the lock while other threads go on logging.
std::vector<RecordingLogSink::Entry> RecordingLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> RecordingLogSink::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.line);
    return out;
}

// Compares whole lines, unlike contains(): after "ab" and "abc", count("ab") is 1.
int RecordingLogSink::count(std::string_view line) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.line == line; }));
}

bool RecordingLogSink::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.line.find(fragment) != std::string::npos; });
}

void RecordingLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::atomic<int> minimum{static_cast<int>(LogLevel::Debug)};
    std::atomic<bool> console{true};
};

// Built on first use, so code running during static initialisation can already log.
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

namespace log {
void write(LogLevel level, std::string_view line) {
    LogState& s = state();
    if (static_cast<int>(level) < s.minimum.load()) return;
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(s.mutex);
        // The copied pointers keep each sink alive through the loop below, even if it is removed
        // meanwhile. Calling sinks outside the lock lets a sink add or remove sinks without
        // deadlocking on this mutex.
        sinks = s.sinks;
    }
    if (s.console.load()) {
        // A string_view need not end in a null character, so the lengths are passed as precisions.
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(toString(level).size()), toString(level).data(),
                     static_cast<int>(line.size()), line.data());
    }
    for (const auto& sink : sinks) sink->write(level, line);
}

void addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(state().mutex);
    state().sinks.push_back(std::move(sink));
}

void removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(state().mutex);
    auto& v = state().sinks;
    // Drops every entry for this sink, so one call undoes repeated adds.
    v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

void setMinimumLevel(LogLevel level) {
    state().minimum.store(static_cast<int>(level));
}
void setConsoleEnabled(bool enabled) {
    state().console.store(enabled);
}
}  // namespace log

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<RecordingLogSink>()) {
    log::addSink(sink_);
}
ScopedLogCapture::~ScopedLogCapture() {
    log::removeSink(sink_);
}

}  // namespace engine
