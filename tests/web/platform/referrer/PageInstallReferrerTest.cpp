/*
 * The install referrer is taken from the page's query string: queryValue finds and decodes one
 * parameter, and fetchInstallReferrer hands the result to a callback.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/platform/referrer/PageInstallReferrer.h"

namespace {

using platform::InstallReferrerResult;
using platform::PageInstallReferrer;

struct QueryCase {
    const char* query;
    std::optional<std::string> referrer;
};

TEST(PageInstallReferrerTest, TheReferrerParameterIsReadPercentDecoded) {
    // A present but empty parameter gives an empty string, while a missing one gives no value.
    // Names must match whole, so "referrers" does not count, and a broken escape such as %2 or %zz
    // discards the whole value.
    const QueryCase cases[] = {
        {"?referrer=src%3Dofferwall%26player_id%3DW1", "src=offerwall&player_id=W1"},
        {"referrer=src%3dofferwall", "src=offerwall"},
        {"?a=1&referrer=x%20y+z&b=2", "x y z"},
        {"?referrer=", ""},
        {"?referrer", ""},
        {"?referrers=x&other=referrer", std::nullopt},
        {"", std::nullopt},
        {"?referrer=bad%2", std::nullopt},
        {"?referrer=bad%zz", std::nullopt},
        {"?referrer=%", std::nullopt},
    };
    for (const QueryCase& c : cases)
        EXPECT_EQ(PageInstallReferrer::queryValue(c.query, "referrer"), c.referrer) << c.query;
}

TEST(PageInstallReferrerTest, AnswersOnceWithTheTextOrWhyThereIsNone) {
    std::optional<InstallReferrerResult> got;
    // The object is a temporary, gone after this statement, so the callback has to run before the
    // call returns.
    PageInstallReferrer("?referrer=src%3Dofferwall%26player_id%3DW1").fetchInstallReferrer([&](const auto& r) {
        got = r;
    });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->InstallReferrer, "src=offerwall&player_id=W1");
    EXPECT_TRUE(got->Error.empty());

    // Cleared so that the check below proves the second callback ran.
    got.reset();
    // Under node there is no page address: no referrer, not an exception.
    PageInstallReferrer().fetchInstallReferrer([&](const auto& r) { got = r; });
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->InstallReferrer.empty());
    EXPECT_FALSE(got->Error.empty());
    EXPECT_FALSE(got->IsException);
}

}  // namespace
