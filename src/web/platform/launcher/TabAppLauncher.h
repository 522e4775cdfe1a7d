#pragma once
// The browser build's launcher. A page cannot start an application, so launchPackage() is always false
// (the game then offers the store page); a store page opens in a new browser tab, for a validated https
// address only. A "market://details?id=" address of a valid package becomes the store's https page.

#include <optional>
#include <string>
#include <string_view>

#include "platform/launcher/AppLauncher.h"

namespace platform {

class TabAppLauncher final : public AppLauncher {
public:
    bool launchPackage(const std::string& packageId) override;
    bool openStoreUrl(const std::string& url) override;

    // The https address a new tab would open for `url`, or none when it is refused.
    [[nodiscard]] static std::optional<std::string> tabAddressFor(std::string_view url);
};

}  // namespace platform
