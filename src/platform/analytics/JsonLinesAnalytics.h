#pragma once
// The desktop analytics backend: an append-only JSON-lines file, "analytics.jsonl" in the persistent
// data directory, so that a play session can be read back line by line. One JSON object per call, keys
// in this order, every line flushed as it is written:
//   {"kind": "event", "name": <text>, "params": {<name>: <text or integer>, ...}, "time": <seconds>}
//   {"kind": "user_property", "name": <text>, "value": <text>, "time": <seconds>}
//   {"kind": "user_id", "value": <text>, "time": <seconds>}
//   {"kind": "collection", "value": <true|false>, "time": <seconds>}
// "time" is real time in seconds since the Unix epoch, with fractions. A repeated parameter name keeps
// its last value (the mobile service does the same).
//
// Collection starts enabled, as the mobile service's does; while it is off, events, user properties and
// the user id are dropped (the "collection" line itself is always written).
//
// The file is kept small: a line that would take it past rotateBytes (8 MiB unless set) first moves it
// aside to "analytics.jsonl.1", replacing the one moved there before, and starts a new one. A file that
// does not end with a line break (a write cut off by a crash or a full disk) gets one before the first
// line of this run, so that line stands on its own. A write that fails (a full disk, a file-size limit)
// costs that line and one warning in the log until writing works again; it never ends the process: the
// signal a file-size limit raises (SIGXFSZ) is ignored, so that the write fails with EFBIG instead.
//
// checkDependencies() answers on a thread of its own: Available when the file can be opened for
// appending, Unavailable otherwise.
//
// Thread-safety: every operation is safe from any thread; lines from several threads never interleave.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"

namespace engine {
class DataDirectory;
}

namespace platform {

class JsonLinesAnalytics final : public AnalyticsBackend {
public:
    static constexpr std::string_view kFileName = "analytics.jsonl";
    // Appended to the file's name for the one older file that is kept.
    static constexpr std::string_view kRotatedSuffix = ".1";
    static constexpr std::uint64_t kRotateBytes = std::uint64_t{8} << 20;

    explicit JsonLinesAnalytics(std::filesystem::path file, std::uint64_t rotateBytes = kRotateBytes);
    // The file "analytics.jsonl" in `dataDirectory` (created when missing).
    [[nodiscard]] static std::unique_ptr<JsonLinesAnalytics> inDataDirectory(engine::DataDirectory& dataDirectory);
    ~JsonLinesAnalytics() override;
    JsonLinesAnalytics(const JsonLinesAnalytics&) = delete;
    JsonLinesAnalytics& operator=(const JsonLinesAnalytics&) = delete;

    void checkDependencies(std::function<void(DependencyStatus)> done) override;
    void setCollectionEnabled(bool enabled) override;
    void logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) override;
    void setUserProperty(std::string_view name, std::string_view value) override;
    void setUserId(std::string_view id) override;

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

private:
    // Writes one line; `line` gets "time" added last. Takes the lock.
    void append(nlohmann::ordered_json line, bool always);
    bool openLocked();
    void closeLocked();
    // Moves the file aside to the ".1" name and opens a new one.
    bool rotateLocked();
    // Writes all of `bytes`; false (with errno set) when the system refused some of them.
    bool writeAllLocked(std::string_view bytes);
    void failedLocked(const std::string& what, int error);

    const std::filesystem::path file_;
    const std::uint64_t rotateBytes_;
    std::mutex mutex_;
    int fd_ = -1;
    // Bytes in the open file.
    std::uint64_t size_ = 0;
    bool collectionEnabled_ = true;
    // A failure has been logged and nothing has been written since.
    bool reportedFailure_ = false;
    std::vector<std::thread> checkers_;
};

}  // namespace platform
