#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void writeFile(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string readFile() {
        std::ifstream in(file_, std::ios::binary);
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
    Preferences again(file_);
    EXPECT_EQ(again.getInt("IsPlayMusic", 1), 0);
    EXPECT_EQ(again.getInt("npa"), -1);
    EXPECT_EQ(again.getString("name"), "pilot \"one\"\n");
    EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
}

TEST_F(PreferencesTest, DestructorSavesUnsavedChanges) {
    { Preferences(file_).setInt("IsPlaySnd", 1); }
    EXPECT_EQ(Preferences(file_).getInt("IsPlaySnd", 7), 1);
}

TEST_F(PreferencesTest, KindMismatchAndMissingKeysGiveTheDefault) {
    Preferences prefs(file_);
    prefs.setInt("count", 3);
    prefs.setString("label", "x");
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
    const char* damaged[] = {"{\"IsPlayMusic\": 1", "[1, 2]", "", "\xff\xfe garbage"};
    for (const char* text : damaged) {
        writeFile(text);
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
    writeFile(R"({"npa": 1, "f": 1.5, "big": 5000000000, "obj": {}, "s": "ok", "flag": true})");
    ScopedLogCapture capture;
    Preferences prefs(file_);
    EXPECT_EQ(prefs.getInt("npa"), 1);
    EXPECT_EQ(prefs.getString("s"), "ok");
    for (const char* key : {"f", "big", "obj", "flag"}) {
        EXPECT_FALSE(prefs.hasKey(key)) << key;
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
    EXPECT_EQ(readFile(), before);
    fs::remove(blocker);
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
