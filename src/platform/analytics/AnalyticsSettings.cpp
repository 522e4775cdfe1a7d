// The parts of the desktop's analytics settings that every build shares (the browser build has its own
// makeDesktopAnalytics, without the collector's queue).
#include <exception>
#include <vector>

#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "kestrel/Settings.h"
#include "platform/analytics/DesktopAnalytics.h"
#include "platform/crypto/SecureRandom.h"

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

}  // namespace platform
