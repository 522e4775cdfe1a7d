/*
 * Checks how a desktop machine gets its advertising identifier: made as a version 4 UUID at the
 * first request, saved in the preference file and read back afterwards. Each fixture test works in
 * a new temporary directory. A request goes through a provider made just for it, so an identifier
 * that stays the same must have come from the preferences and not from the provider object.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "platform/adid/DesktopAdvertisingId.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class DesktopAdvertisingIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestrel-adid-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // With an error code remove_all does not throw for a file system error, so a failed
        // clean-up cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    AdvertisingIdResult request(engine::Preferences& prefs) {
        DesktopAdvertisingId provider(prefs);
        AdvertisingIdResult result;
        int answers = 0;
        // The lambda writes to locals by reference and they are read right after the call, so the
        // answer must come before requestAdvertisingId returns, and exactly once.
        provider.requestAdvertisingId([&](const AdvertisingIdResult& r) {
            result = r;
            ++answers;
        });
        EXPECT_EQ(answers, 1);
        return result;
    }

    fs::path dir_;
};

TEST_F(DesktopAdvertisingIdTest, IdentifierIsMadeOnceAndSurvivesARestart) {
    std::string first;
    {
        engine::Preferences prefs(dir_ / "prefs.json");
        const auto result = request(prefs);
        first = result.id;
        EXPECT_TRUE(result.trackingEnabled);
        EXPECT_TRUE(result.error.empty());
        EXPECT_EQ(request(prefs).id, first);
    }
    // A second process on the same data directory: the file alone carries it (it was saved at once).
    engine::Preferences reopened(dir_ / "prefs.json");
    EXPECT_EQ(reopened.getString(DesktopAdvertisingId::kPreferenceKey), first);
    EXPECT_EQ(request(reopened).id, first);
}

TEST_F(DesktopAdvertisingIdTest, IdentifierIsAVersion4Uuid) {
    engine::Preferences prefs(dir_ / "prefs.json");
    const std::string id = request(prefs).id;
    ASSERT_TRUE(DesktopAdvertisingId::isUuid(id)) << id;
    // In the 8-4-4-4-12 layout index 14 is the version digit and index 19 holds the variant, whose
    // top bits 10 allow just 8, 9, a or b.
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    EXPECT_EQ(id, [&] {
        std::string lower = id;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }());
}

TEST_F(DesktopAdvertisingIdTest, FreshInstallsGetDifferentIdentifiers) {
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) ids.insert(DesktopAdvertisingId::makeUuidV4().value());
    // A set drops duplicates, so one repeated identifier would leave fewer than 20.
    EXPECT_EQ(ids.size(), 20u);
}

TEST_F(DesktopAdvertisingIdTest, DamagedStoredValueIsReplaced) {
    engine::Preferences prefs(dir_ / "prefs.json");
    prefs.setString(DesktopAdvertisingId::kPreferenceKey, "not-a-uuid");
    engine::ScopedLogCapture capture;
    const std::string id = request(prefs).id;
    EXPECT_TRUE(DesktopAdvertisingId::isUuid(id));
    // The new value must be written back, or the next request would find the damaged one again.
    EXPECT_EQ(prefs.getString(DesktopAdvertisingId::kPreferenceKey), id);
    EXPECT_TRUE(capture->contains("not a UUID"));
}

TEST(AdvertisingIdUuidText, RecognisesOnlyTheCanonicalShape) {
    EXPECT_TRUE(DesktopAdvertisingId::isUuid("123e4567-e89b-42d3-a456-426614174000"));
    // Among these are a text without dashes, one of 35 characters, one of 37, one with an
    // underscore for the last dash and one with a letter that is no hex digit.
    for (const char* bad : {"", "123e4567e89b42d3a456426614174000", "123e4567-e89b-42d3-a456-42661417400",
                            "123e4567-e89b-42d3-a456-4266141740000", "123e4567-e89b-42d3-a456_426614174000",
                            "g23e4567-e89b-42d3-a456-426614174000"}) {
        EXPECT_FALSE(DesktopAdvertisingId::isUuid(bad)) << bad;
    }
}

}  // namespace

TEST_F(DesktopAdvertisingIdTest, AStoreDamagedElsewhereKeepsItsIdentifier) {
    const fs::path file = dir_ / "prefs.json";
    // The byte E9 followed by a quote is not valid UTF-8, so a strict JSON reader would reject the
    // whole file and the identifier with it. The temporary stream closes at the end of this
    // statement, before the file is read.
    std::ofstream(file, std::ios::binary)
        << "{\"advertising_id\": \"1b4e28ba-2fa1-41d2-883f-0016d3cca427\", \"name\": \"Ren\xE9\"}";
    engine::ScopedLogCapture capture;
    engine::Preferences prefs(file);
    EXPECT_EQ(request(prefs).id, "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
}
