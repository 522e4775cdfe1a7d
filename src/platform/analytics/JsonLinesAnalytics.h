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
// checkDependencies() answers on a thread of its own: Available when the file can be opened for
// appending, Unavailable otherwise.
//
// Thread-safety: every operation is safe from any thread; lines from several threads never interleave.

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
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

    explicit JsonLinesAnalytics(std::filesystem::path file);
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

    const std::filesystem::path file_;
    std::mutex mutex_;
    std::ofstream out_;
    bool collectionEnabled_ = true;
    bool reportedFailure_ = false;
    std::vector<std::thread> checkers_;
};

}  // namespace platform
