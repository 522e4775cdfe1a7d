/*
 * Tests a key-value store of integers and strings kept in a JSON file, above all that no failure
 * costs the player saved data. A store is read when the object is constructed and written by
 * save() or by the destructor, so most tests close one object and open another to see what reached
 * the disk. Damaged content is moved aside under a new name and replaced, whereas a store that
 * cannot be read at all is left alone and saving is refused. The fixture gives each test its own
 * temporary directory.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/io/Log.h"
#include "engine/io/Preferences.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrel-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ / "prefs.json";
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup cannot fail the
        // test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The stream closes at the end of the statement, so a store opened next sees the whole text.
    void writeFile(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    // A file that cannot be opened reads as an empty string.
    std::string readFile() {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The damaged stores kept beside the file, oldest name first.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().starts_with("prefs.json.unreadable-")) found.push_back(e.path());
        // A directory iterator gives entries in no particular order.
        std::sort(found.begin(), found.end());
        return found;
    }
    static std::string bytesOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    fs::path file_;
};

}  // namespace

TEST_F(PreferencesTest, ValuesSurviveSaveAndReload) {
    {
        Preferences prefs(file_);
        prefs.setInt("IsPlayMusic", 0);
        prefs.setInt("npa", -1);
        prefs.setString("name", "pilot \"one\"\n");
        ASSERT_TRUE(prefs.save());
        EXPECT_FALSE(prefs.isDirty());
    }
    // The first object is gone by now, so these values can only come from the file.
    Preferences again(file_);
    EXPECT_EQ(again.getInt("IsPlayMusic", 1), 0);
    EXPECT_EQ(again.getInt("npa"), -1);
    EXPECT_EQ(again.getString("name"), "pilot \"one\"\n");
    // A finished save leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
}

TEST_F(PreferencesTest, DestructorSavesUnsavedChanges) {
    { Preferences(file_).setInt("IsPlaySnd", 1); }
    // The default 7 differs from the stored 1, so a write lost by the destructor would show.
    EXPECT_EQ(Preferences(file_).getInt("IsPlaySnd", 7), 1);
}

TEST_F(PreferencesTest, KindMismatchAndMissingKeysGiveTheDefault) {
    Preferences prefs(file_);
    prefs.setInt("count", 3);
    prefs.setString("label", "x");
    // Reading with the wrong kind gives the caller's default; 3 is not turned into the text "3".
    EXPECT_EQ(prefs.getString("count", "d"), "d");
    EXPECT_EQ(prefs.getInt("label", 9), 9);
    EXPECT_EQ(prefs.getInt("absent", 5), 5);
    // A key holds one value: writing the other kind replaces it.
    prefs.setString("count", "three");
    EXPECT_EQ(prefs.getInt("count", -2), -2);
    EXPECT_EQ(prefs.getString("count"), "three");
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAllArePersisted) {
    {
        Preferences prefs(file_);
        prefs.setInt("a", 1);
        prefs.setInt("b", 2);
        prefs.setString("c", "3");
        ASSERT_TRUE(prefs.save());
        prefs.deleteKey("a");
        EXPECT_FALSE(prefs.hasKey("a"));
        EXPECT_TRUE(prefs.hasKey("c"));
        // The file already holds key a from the first save, so this one has to remove it, not
        // merely add what changed.
        ASSERT_TRUE(prefs.save());
    }
    {
        Preferences prefs(file_);
        EXPECT_FALSE(prefs.hasKey("a"));
        EXPECT_EQ(prefs.getInt("b"), 2);
        prefs.deleteAll();
        ASSERT_TRUE(prefs.save());
    }
    Preferences prefs(file_);
    EXPECT_FALSE(prefs.hasKey("b"));
    EXPECT_FALSE(prefs.hasKey("c"));
}

TEST_F(PreferencesTest, DamagedFileIsLoggedAndReplaced) {
    // In turn: an object cut short, valid JSON that is not an object, an empty file, and bytes
    // that are not UTF-8.
    const char* damaged[] = {"{\"IsPlayMusic\": 1", "[1, 2]", "", "\xff\xfe garbage"};
    for (const char* text : damaged) {
        writeFile(text);
        // Must exist before the store is opened, because the warning is logged while constructing
        // it.
        ScopedLogCapture capture;
        Preferences prefs(file_);
        EXPECT_FALSE(prefs.hasKey("IsPlayMusic")) << text;
        EXPECT_TRUE(capture->contains(file_.string())) << "warning must name the file for: " << text;
        prefs.setInt("IsPlayMusic", 1);
        ASSERT_TRUE(prefs.save());
        EXPECT_EQ(nlohmann::json::parse(readFile()).at("IsPlayMusic"), 1);
    }
}

TEST_F(PreferencesTest, OddEntriesAreSkippedOthersKept) {
    // The last three numbers probe the 32-bit range. 18446744071562067968 is 2^64 - 2^31, which
    // turns into -2147483648 when forced into a signed 64-bit value and would then pass a range
    // check; 2^64 - 1 would likewise turn into -1. The greatest int, 2147483647, must still be
    // accepted.
    writeFile(R"({"npa": 1, "f": 1.5, "big": 5000000000, "obj": {}, "s": "ok", "flag": true,
                  "past64": 18446744073709551615, "wraps": 18446744071562067968, "top": 2147483647})");
    ScopedLogCapture capture;
    Preferences prefs(file_);
    EXPECT_EQ(prefs.getInt("npa"), 1);
    EXPECT_EQ(prefs.getString("s"), "ok");
    EXPECT_EQ(prefs.getInt("top"), 2147483647);
    for (const char* key : {"f", "big", "obj", "flag", "past64", "wraps"}) {
        EXPECT_FALSE(prefs.hasKey(key)) << key;
        // The key is searched with its quotes, so a short one such as "f" cannot match inside
        // another word.
        EXPECT_TRUE(capture->contains(std::string("\"") + key + "\"")) << key;
    }
}

TEST_F(PreferencesTest, FailedSaveKeepsOldFileAndStaysDirty) {
    {
        Preferences prefs(file_);
        prefs.setInt("IsPlaySnd", 1);
        ASSERT_TRUE(prefs.save());
    }
    const std::string before = readFile();
    ScopedLogCapture capture;
    Preferences prefs(file_);
    prefs.setInt("IsPlaySnd", 0);
    // A directory where the temporary file must go makes the write fail, even for root.
    const fs::path blocker = file_.string() + ".tmp";
    fs::create_directory(blocker);
    EXPECT_FALSE(prefs.save());
    EXPECT_TRUE(prefs.isDirty());
    EXPECT_TRUE(capture->contains(blocker.string()));
    // The new content goes to the temporary path first, so a failure there leaves the old store
    // byte for byte as it was.
    EXPECT_EQ(readFile(), before);
    fs::remove(blocker);
    // The change is still marked unsaved, so the same object can save it once the obstacle is
    // gone.
    EXPECT_TRUE(prefs.save());
    EXPECT_EQ(Preferences(file_).getInt("IsPlaySnd", 1), 0);
}

TEST_F(PreferencesTest, SaveCreatesMissingDirectory) {
    const fs::path nested = dir_ / "a" / "b" / "prefs.json";
    Preferences prefs(nested);
    prefs.setInt("k", 1);
    ASSERT_TRUE(prefs.save());
    EXPECT_EQ(Preferences(nested).getInt("k"), 1);
}

TEST_F(PreferencesTest, StoreThatIsNotUtf8KeepsWhatCanBeReadAndIsKeptAside) {
    // The byte E9 is a letter in Latin-1 but is not valid UTF-8 on its own, so a strict parse
    // would reject the whole store because of one name.
    const std::string damaged =
        "{\"advertising_id\": \"1b4e28ba-2fa1-41d2-883f-0016d3cca427\", \"npa\": 1, \"player\": \"Ren\xE9\"}";
    writeFile(damaged);
    ScopedLogCapture capture;
    {
        Preferences prefs(file_);
        EXPECT_EQ(prefs.getString("advertising_id"), "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
        EXPECT_EQ(prefs.getInt("npa"), 1);
        // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, put in place of the bad
        // byte.
        EXPECT_EQ(prefs.getString("player"), "Ren\xEF\xBF\xBD");
        EXPECT_TRUE(capture->contains(file_.string()));
    }
    const std::vector<fs::path> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(bytesOf(aside[0]), damaged) << "the damaged store is kept as it was";
    EXPECT_TRUE(capture->contains(aside[0].filename().string()));
    // What was read is on disk again at once, in a form the next start reads.
    const nlohmann::json now = nlohmann::json::parse(readFile());
    EXPECT_EQ(now.at("advertising_id"), "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
    EXPECT_EQ(now.at("npa"), 1);
}

TEST_F(PreferencesTest, DamagedStoreIsKeptAsideEveryTimeNothingDestroyed) {
    const std::string damaged[] = {"{\"npa\": 1, \"advert", "[1, 2]", "\xff\xfe garbage"};
    for (const std::string& text : damaged) {
        writeFile(text);
        Preferences prefs(file_);
        EXPECT_FALSE(prefs.hasKey("npa")) << text;
        prefs.setInt("npa", 0);
        // Leaves a valid store, which the next round damages again, so each round must set aside a
        // file of its own.
        ASSERT_TRUE(prefs.save());
    }
    // Contents are compared in sorted order, so the result does not depend on how the kept files
    // are named.
    std::vector<std::string> kept;
    for (const fs::path& p : asideFiles()) kept.push_back(bytesOf(p));
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected(std::begin(damaged), std::end(damaged));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected) << "three damaged stores in the same second keep three names";
}

TEST_F(PreferencesTest, StoreThatCannotBeOpenedIsNeverSavedOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
    {
        Preferences prefs(file_);
        prefs.setString("advertising_id", "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
        ASSERT_TRUE(prefs.save());
    }
    const std::string saved = readFile();
    // Without permissions the file cannot be opened although its content is fine, so it must be
    // neither replaced nor set aside as damaged.
    ASSERT_EQ(::chmod(file_.c_str(), 0), 0);
    {
        ScopedLogCapture capture;
        Preferences prefs(file_);
        EXPECT_TRUE(capture->contains(file_.string()));
        // Leaves an unsaved change behind, so the destructor is tested too: it must not write over
        // the store either.
        prefs.setInt("npa", 1);
        EXPECT_FALSE(prefs.save());
    }
    // Permissions come back before the comparison, because readFile() would otherwise return an
    // empty string.
    ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
    EXPECT_EQ(readFile(), saved);
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(PreferencesTest, StoreThatIsADirectoryIsLeftAsItIs) {
    // A directory takes the place of the store, with something inside to show whether it was
    // removed or renamed.
    fs::create_directories(file_ / "inside");
    {
        ScopedLogCapture capture;
        Preferences prefs(file_);
        EXPECT_TRUE(capture->contains(file_.string()));
        prefs.setInt("npa", 1);
        EXPECT_FALSE(prefs.save());
        // Counted after the refused save, so the message must not be logged a second time by it.
        EXPECT_EQ(capture->count("Preferences: cannot read \"" + file_.string() +
                                 "\" (Is a directory); playing on with empty preferences that are not saved this run"),
                  1);
    }
    EXPECT_TRUE(fs::is_directory(file_ / "inside"));
    EXPECT_TRUE(asideFiles().empty());
}
