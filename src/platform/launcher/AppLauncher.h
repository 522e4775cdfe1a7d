#pragma once
// Opens another application by its package identifier, or a store page. Implementations:
// DesktopAppLauncher (posix_spawn, no shell), TabAppLauncher (the browser build: a new tab) and
// ScriptedAppLauncher (tests).
//
// Threading: frame-loop thread.

#include <memory>
#include <string>
#include <string_view>

#include "kestrel/Settings.h"

namespace platform {

// The partner application of the offer windows (the CMake cache variable KESTREL_PARTNER_PACKAGE).
inline constexpr std::string_view kPartnerPackage = KESTREL_PARTNER_PACKAGE;

// The store address of a package, as the mobile store application understands it.
[[nodiscard]] std::string storeUrlFor(std::string_view packageId);

// Dot-separated segments, each a letter followed by letters, digits or underscores ("com.example.app").
// Anything else is refused before it reaches a command line, so that no id can pass for an option.
[[nodiscard]] bool isValidPackageId(std::string_view packageId);

// An address with the scheme market, https or http and no control characters or blanks.
[[nodiscard]] bool isValidStoreUrl(std::string_view url);

class AppLauncher {
public:
    virtual ~AppLauncher() = default;

    // True when the application was started; false when it is not installed or could not be started.
    virtual bool launchPackage(const std::string& packageId) = 0;
    // True when the address was handed to a program that opens it.
    virtual bool openStoreUrl(const std::string& url) = 0;
};

// The platform's own launcher: DesktopAppLauncher on the desktop, TabAppLauncher in the browser build.
[[nodiscard]] std::unique_ptr<AppLauncher> makeSystemAppLauncher();

}  // namespace platform
