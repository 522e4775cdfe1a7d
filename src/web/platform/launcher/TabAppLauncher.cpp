/*
 * Turns store addresses into new browser tabs and turns down requests to start an application.
 * openStoreUrl() passes the address through tabAddressFor(), and only the string that returns
 * reaches window.open. That check is static and touches no page, so it can be called without
 * opening anything.
 */
#include "web/platform/launcher/TabAppLauncher.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <memory>

#include "engine/io/Log.h"

// clang-format off
EM_JS(int, kestrel_open_tab, (const char* url), {
    if (typeof window === "undefined" || typeof window.open !== "function") return 0;
    // noopener: the store's page gets no handle on the game's page.
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return 1;
});
// clang-format on

namespace platform {

namespace {
constexpr std::string_view kMarketDetails = "market://details?id=";
constexpr std::string_view kStoreDetails = "https://play.google.com/store/apps/details?id=";
}  // namespace

bool TabAppLauncher::launchPackage(const std::string& packageId) {
    engine::log::info("Launcher: a page cannot start the application \"" +
                      (isValidPackageId(packageId) ? packageId : std::string("(not a package id)")) + "\"");
    return false;
}

std::optional<std::string> TabAppLauncher::tabAddressFor(std::string_view url) {
    if (url.starts_with(kMarketDetails)) {
        const std::string_view package = url.substr(kMarketDetails.size());
        if (!isValidPackageId(package)) return std::nullopt;
        return std::string(kStoreDetails) + std::string(package);
    }
    if (!url.starts_with("https://") || url.size() <= 8 || !isValidStoreUrl(url)) return std::nullopt;
    // Nothing that could end the address inside the page's script or smuggle in another one.
    for (const char c : url)
        if (c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`') return std::nullopt;
    return std::string(url);
}

bool TabAppLauncher::openStoreUrl(const std::string& url) {
    const std::optional<std::string> address = tabAddressFor(url);
    if (!address) {
        engine::log::warning("Launcher: refused to open an address that is not a valid https address");
        return false;
    }
    // With noopener, window.open returns null whether or not a tab appears, so 1 says only that
    // the page was asked.
    if (kestrel_open_tab(address->c_str()) == 0) {
        engine::log::warning("Launcher: this page cannot open a tab");
        return false;
    }
    return true;
}

std::unique_ptr<AppLauncher> makeSystemAppLauncher() {
    return std::make_unique<TabAppLauncher>();
}

}  // namespace platform
