#pragma once
// The engine's log. Lines go to every installed sink; by default stderr. Thread-safe.
// Diagnostic lines are for developers and are never shown to the player.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

[[nodiscard]] std::string_view toString(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view line) = 0;
};

// Keeps every line it receives; tests install one to assert on what the game logged.
class RecordingLogSink : public LogSink {
public:
    struct Entry {
        LogLevel level;
        std::string line;
    };
    void write(LogLevel level, std::string_view line) override;
    [[nodiscard]] std::vector<Entry> entries() const;
    [[nodiscard]] std::vector<std::string> lines() const;
    // Number of lines equal to `line`.
    [[nodiscard]] int count(std::string_view line) const;
    // True when some line contains `fragment`.
    [[nodiscard]] bool contains(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

namespace log {
void write(LogLevel level, std::string_view line);
inline void debug(std::string_view line) {
    write(LogLevel::Debug, line);
}
inline void info(std::string_view line) {
    write(LogLevel::Info, line);
}
inline void warning(std::string_view line) {
    write(LogLevel::Warning, line);
}
inline void error(std::string_view line) {
    write(LogLevel::Error, line);
}

void addSink(std::shared_ptr<LogSink> sink);
void removeSink(const std::shared_ptr<LogSink>& sink);
// Lines below this level are dropped (default Debug: everything is written).
void setMinimumLevel(LogLevel level);
// Whether the default stderr sink writes (tests silence it).
void setConsoleEnabled(bool enabled);
}  // namespace log

// Installs a recording sink for the lifetime of the scope.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    RecordingLogSink& sink() { return *sink_; }
    RecordingLogSink* operator->() { return sink_.get(); }

private:
    std::shared_ptr<RecordingLogSink> sink_;
};

}  // namespace engine
