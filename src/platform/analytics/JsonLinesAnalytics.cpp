#include "platform/analytics/JsonLinesAnalytics.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/io/DataDirectory.h"
#include "engine/io/Log.h"

namespace platform {

std::string_view toString(DependencyStatus status) {
    return status == DependencyStatus::Available ? "Available" : "Unavailable";
}

namespace {
double secondsSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

std::unique_ptr<JsonLinesAnalytics> JsonLinesAnalytics::inDataDirectory(engine::DataDirectory& dataDirectory) {
    return std::make_unique<JsonLinesAnalytics>(dataDirectory.file(kFileName));
}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    std::vector<std::thread> checkers;
    {
        std::lock_guard lock(mutex_);
        checkers.swap(checkers_);
    }
    // Joined without the lock: an answer may be logging through this backend right now.
    for (auto& checker : checkers) checker.join();
}

bool JsonLinesAnalytics::openLocked() {
    if (out_.is_open()) return true;
    out_.open(file_, std::ios::binary | std::ios::app);
    if (!out_.is_open()) {
        if (!reportedFailure_) {
            engine::log::warning("Analytics: cannot open \"" + file_.string() + "\" for appending; lines are lost");
            reportedFailure_ = true;
        }
        return false;
    }
    return true;
}

void JsonLinesAnalytics::checkDependencies(std::function<void(DependencyStatus)> done) {
    std::lock_guard lock(mutex_);
    const bool available = openLocked();
    // Checks are rare (once per start), so their threads are simply kept until the destructor joins them.
    checkers_.emplace_back([done = std::move(done), available] {
        if (done) done(available ? DependencyStatus::Available : DependencyStatus::Unavailable);
    });
}

void JsonLinesAnalytics::setCollectionEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        collectionEnabled_ = enabled;
    }
    append({{"kind", "collection"}, {"value", enabled}}, true);
}

void JsonLinesAnalytics::logEvent(std::string_view name, const std::vector<AnalyticsParam>& params) {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& param : params) {
        std::visit([&](const auto& v) { values[param.name] = v; }, param.value);
    }
    append({{"kind", "event"}, {"name", name}, {"params", std::move(values)}}, false);
}

void JsonLinesAnalytics::setUserProperty(std::string_view name, std::string_view value) {
    append({{"kind", "user_property"}, {"name", name}, {"value", value}}, false);
}

void JsonLinesAnalytics::setUserId(std::string_view id) {
    append({{"kind", "user_id"}, {"value", id}}, false);
}

void JsonLinesAnalytics::append(nlohmann::ordered_json line, bool always) {
    std::lock_guard lock(mutex_);
    if (!always && !collectionEnabled_) return;
    if (!openLocked()) return;
    line["time"] = secondsSinceEpoch();
    // Invalid UTF-8 in a name or value must not cost the whole line (dump() would throw).
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out_.flush();
    if (!out_) {
        engine::log::warning("Analytics: writing to \"" + file_.string() + "\" failed");
        out_.close();
    }
}

}  // namespace platform
