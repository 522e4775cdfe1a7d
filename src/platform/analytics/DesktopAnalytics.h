#pragma once
// The desktop's analytics backend, chosen by the settings: always the JSON-lines file "analytics.jsonl"
// in the data directory (the local record); with a collector address set, the analytics collector as
// well (CollectorAnalytics, its queue "analytics-queue.sqlite" beside the file). Both then get every
// call, the queue first, so that no event of the record is missing from the queue.
//
// A collector address without an app id or a secret, or one that is not "http://" or "https://", sends
// nothing: one error line says which, and the record goes on alone.

#include <memory>
#include <string>
#include <string_view>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/CollectorAnalytics.h"

namespace engine {
class DataDirectory;
class Preferences;
}  // namespace engine

namespace platform {

struct AnalyticsSettings {
    CollectorEndpoint collector;
    CollectorTiming timing;

    // The build's settings KESTREL_ANALYTICS_URL, KESTREL_ANALYTICS_APP_ID and KESTREL_ANALYTICS_SECRET,
    // with the standard timing.
    [[nodiscard]] static AnalyticsSettings fromBuild();
};

// Frame-loop thread (the app instance id lives in the preference store).
[[nodiscard]] std::unique_ptr<AnalyticsBackend> makeDesktopAnalytics(engine::DataDirectory& dataDirectory,
                                                                     engine::Preferences& preferences,
                                                                     const AnalyticsSettings& settings);

// The install's app instance id for the collector: 32 lower-case hex digits from the secure random
// generator, made the first time and kept in the preference store under "analytics_app_instance_id"
// (saved at once); a stored value of another form is replaced. Empty when no secure random source
// works. Frame-loop thread.
inline constexpr std::string_view kAppInstanceIdKey = "analytics_app_instance_id";
[[nodiscard]] std::string collectorAppInstanceId(engine::Preferences& preferences);
[[nodiscard]] bool isAppInstanceId(std::string_view text);

}  // namespace platform
