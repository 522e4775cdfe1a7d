/*
 * The launcher turns a store or web address into one that a browser tab may open, or refuses it.
 * The address check is static and is tested from a table; the other tests cover the two launch
 * calls, which report refusal by returning false.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/platform/launcher/TabAppLauncher.h"

namespace {

using platform::TabAppLauncher;

struct TabCase {
    const char* url;
    std::optional<std::string> tab;
};

TEST(TabAppLauncherTest, OnlyValidatedHttpsAddressesReachATab) {
    // An https address passes unchanged and a market address with a plain package id becomes the
    // store's web page. A quote, a space or a line break refuses an address even behind https.
    const TabCase cases[] = {
        {"https://partner.example.com/offer?id=7", "https://partner.example.com/offer?id=7"},
        {"market://details?id=com.example.partner",
         "https://play.google.com/store/apps/details?id=com.example.partner"},
        {"market://details?id=com.example.partner&x=1", std::nullopt},  // not a package id
        {"market://details?id=", std::nullopt},
        {"http://partner.example.com/", std::nullopt},  // not https
        {"https://", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://a.example.com/\"onload=1", std::nullopt},
        {"https://a.example.com/ x", std::nullopt},
        {"https://a.example.com/\nx", std::nullopt},
        {"", std::nullopt},
    };
    for (const TabCase& c : cases) EXPECT_EQ(TabAppLauncher::tabAddressFor(c.url), c.tab) << c.url;
}

TEST(TabAppLauncherTest, APageStartsNoApplication) {
    TabAppLauncher launcher;
    EXPECT_FALSE(launcher.launchPackage("com.example.partner"));
}

TEST(TabAppLauncherTest, WithoutABrowserWindowNothingOpens) {
    // Under node there is no window to open a tab from: refused, not thrown.
    TabAppLauncher launcher;
    EXPECT_FALSE(launcher.openStoreUrl("https://partner.example.com/"));
}

}  // namespace
