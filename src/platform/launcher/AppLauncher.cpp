/*
 * Builds store addresses and checks package ids and addresses by their characters alone, without
 * asking whether the target exists.
 */
#include "platform/launcher/AppLauncher.h"

#include <algorithm>

namespace platform {

std::string storeUrlFor(std::string_view packageId) {
    return "market://details?id=" + std::string(packageId);
}

// segmentStart means that a letter must come next. In "a..b" the second dot finds it set and is
// refused; "a." ends with it set and fails at the return.
bool isValidPackageId(std::string_view packageId) {
    if (packageId.empty()) return false;
    bool segmentStart = true;
    for (const char c : packageId) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            if (segmentStart) return false;  // empty segment
            segmentStart = true;
            continue;
        }
        if (segmentStart ? !letter : !(letter || digit || c == '_')) return false;
        segmentStart = false;
    }
    return !segmentStart;
}

bool isValidStoreUrl(std::string_view url) {
    const bool scheme = url.starts_with("market://") || url.starts_with("https://") || url.starts_with("http://");
    if (!scheme) return false;
    // The cast keeps bytes above 0x7F from counting as negative and so as control characters.
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

}  // namespace platform
