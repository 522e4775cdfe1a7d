#include "platform/analytics/DesktopAnalytics.h"

#include <exception>
#include <vector>

#include "engine/io/DataDirectory.h"
#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "kestrel/Settings.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/analytics/TeeAnalytics.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/http/CurlHttpClient.h"

namespace platform {

AnalyticsSettings AnalyticsSettings::fromBuild() {
    AnalyticsSettings settings;
    settings.collector = {KESTREL_ANALYTICS_URL, KESTREL_ANALYTICS_APP_ID, KESTREL_ANALYTICS_SECRET};
    return settings;
}

bool isAppInstanceId(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string collectorAppInstanceId(engine::Preferences& preferences) {
    std::string stored = preferences.getString(kAppInstanceIdKey);
    if (isAppInstanceId(stored)) return stored;
    if (!stored.empty())
        engine::log::warning("Analytics collector: the stored app instance id is not one; making a new one");
    std::vector<std::uint8_t> bytes;
    try {
        bytes = crypto::secureRandomBytes(16);
    } catch (const std::exception& e) {
        engine::log::error(std::string("Analytics collector: no app instance id: ") + e.what());
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (const std::uint8_t byte : bytes) {
        id += kDigits[byte >> 4];
        id += kDigits[byte & 0x0F];
    }
    preferences.setString(kAppInstanceIdKey, id);
    // Saved now: a second id after a crash would count this install twice.
    preferences.save();
    return id;
}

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
    std::string id = collectorAppInstanceId(preferences);
    if (id.empty()) return record;
    std::vector<std::unique_ptr<AnalyticsBackend>> both;
    both.push_back(
        std::make_unique<CollectorAnalytics>(collector, std::move(id), dataDirectory.file(AnalyticsQueue::kFileName),
                                             std::make_unique<CurlHttpClient>("AnalyticsHttp"), settings.timing));
    both.push_back(std::move(record));
    return std::make_unique<TeeAnalytics>(std::move(both));
}

}  // namespace platform
