// The browser build's analytics: the JSON-lines record in the data directory only. The collector's
// durable queue is an SQLite file written by a thread of its own, neither of which the page has; a build
// that names a collector says once that the page sends it nothing.
#include "platform/analytics/DesktopAnalytics.h"

#include "engine/io/DataDirectory.h"
#include "engine/io/Log.h"
#include "platform/analytics/JsonLinesAnalytics.h"

namespace platform {

std::unique_ptr<AnalyticsBackend> makeDesktopAnalytics(engine::DataDirectory& dataDirectory,
                                                       engine::Preferences& /*preferences*/,
                                                       const AnalyticsSettings& settings) {
    if (!settings.collector.url.empty())
        engine::log::warning("Analytics collector: the browser build keeps the local record only; nothing goes to " +
                             settings.collector.url);
    return JsonLinesAnalytics::inDataDirectory(dataDirectory);
}

}  // namespace platform
