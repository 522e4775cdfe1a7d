/*
 * Builds the desktop's analytics backend from the settings: the local file alone, or the file and
 * the collector behind one TeeAnalytics. Incomplete collector settings or a missing instance id
 * fall back to the file, so the caller gets a working record in each case.
 */
#include "platform/analytics/DesktopAnalytics.h"

#include <vector>

#include "engine/io/DataDirectory.h"
#include "engine/io/Log.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/analytics/TeeAnalytics.h"
#include "platform/http/CurlHttpClient.h"

namespace platform {

std::unique_ptr<AnalyticsBackend> makeDesktopAnalytics(engine::DataDirectory& dataDirectory,
                                                       engine::Preferences& preferences,
                                                       const AnalyticsSettings& settings) {
    std::unique_ptr<AnalyticsBackend> record = JsonLinesAnalytics::inDataDirectory(dataDirectory);
    const CollectorEndpoint& collector = settings.collector;
    if (collector.url.empty()) return record;
    const std::string_view url = collector.url;
    const bool http = url.starts_with("http://") && url.size() > 7;
    const bool https = url.starts_with("https://") && url.size() > 8;
    std::string missing;
    if (!http && !https)
        missing = "an http:// or https:// address";
    else if (collector.appId.empty())
        missing = "the app id";
    else if (collector.secret.empty())
        missing = "the API secret";
    if (!missing.empty()) {
        engine::log::error("Analytics collector: the settings lack " + missing + "; nothing goes to the collector");
        return record;
    }
    // Asked for only after the settings have passed, so an install without a usable collector
    // makes no id.
    std::string id = collectorAppInstanceId(preferences);
    if (id.empty()) return record;
    std::vector<std::unique_ptr<AnalyticsBackend>> both;
    // The collector goes in before the record, which keeps the order the header promises.
    both.push_back(
        std::make_unique<CollectorAnalytics>(collector, std::move(id), dataDirectory.file(AnalyticsQueue::kFileName),
                                             std::make_unique<CurlHttpClient>("AnalyticsHttp"), settings.timing));
    both.push_back(std::move(record));
    return std::make_unique<TeeAnalytics>(std::move(both));
}

}  // namespace platform
