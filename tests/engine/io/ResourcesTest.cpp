/*
 * Tests how a path without extension is turned into a file below a root directory, and how texts
 * and JSON documents are loaded from there. Lookup tries a list of extensions in order, one list
 * each for texts, pictures and sounds, and refuses paths that could leave the root. Parsed JSON is
 * cached and shared, so a changed file is seen only after the cache is cleared.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrel-res-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    // Creates missing parent directories, so a test can name nested files directly.
    void put(const std::string& relative, const std::string& text) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }

    fs::path root_;
};

}  // namespace

TEST_F(ResourcesTest, TextExtensionsAreTriedInOrder) {
    put("config/a.json", "json");
    put("config/a.txt", "txt");
    put("config/a", "bare");
    put("config/b.txt", "txt");
    put("config/b", "bare");
    put("config/c", "bare");
    // Here d.json is a directory, so the lookup must pass over it and go on to d.txt.
    put("config/d.json/inner", "a directory is no file");
    put("config/d.txt", "txt");
    Resources res(root_);
    EXPECT_EQ(res.loadText("config/a"), "json");
    EXPECT_EQ(res.loadText("config/b"), "txt");
    EXPECT_EQ(res.loadText("config/c"), "bare");
    EXPECT_EQ(res.loadText("config/d"), "txt");
    EXPECT_EQ(res.loadText("config/a.txt"), "txt");  // a path with its extension finds that file
    EXPECT_EQ(res.loadText("config/none"), std::nullopt);
}

TEST_F(ResourcesTest, TextLosesItsByteOrderMark) {
    // The first three bytes are the UTF-8 byte order mark, and the returned text must start at the
    // brace.
    put("config/Localization/Local_English.txt", "\xEF\xBB\xBF{\"k\": \"v\"}");
    Resources res(root_);
    EXPECT_EQ(res.loadText("config/Localization/Local_English"), "{\"k\": \"v\"}");
}

TEST_F(ResourcesTest, UnsafePathsAreRefusedAndLogged) {
    put("inside.txt", "ok");
    fs::create_directories(root_ / "sub");
    // The climbing and absolute ones would reach a real file if they were not refused.
    const char* refused[] = {"", "/etc/passwd", "../inside", "x/../../inside", "..\\inside", ".."};
    // With sub as the root, inside.txt lies one level above it, and "../inside" would reach it
    // through the .txt extension. The backslash form is refused as well, although POSIX treats a
    // backslash as an ordinary character.
    Resources res(root_ / "sub");
    for (const char* path : refused) {
        // A new capture for each path, so that one refusal cannot stand in for the message of the
        // next.
        ScopedLogCapture capture;
        EXPECT_EQ(res.loadText(path), std::nullopt) << path;
        EXPECT_FALSE(res.exists(path)) << path;
        EXPECT_TRUE(capture->contains("refusing path")) << path;
    }
    // A name that merely contains two dots is fine.
    put("sub/a..b.txt", "dots");
    EXPECT_EQ(res.loadText("a..b"), "dots");
}

TEST_F(ResourcesTest, ResolveFileAndExistsCoverPicturesAndSounds) {
    put("art/plane.png", "png");
    put("art/plane.svg", "svg");
    put("sounds/sfx_button.ogg", "ogg");
    Resources res(root_);
    // Both pictures exist, so the result shows that .svg is tried before .png.
    EXPECT_EQ(res.resolveFile("art/plane", Resources::kPictureExtensions), root_ / "art/plane.svg");
    EXPECT_EQ(res.resolveFile("sounds/sfx_button", Resources::kSoundExtensions), root_ / "sounds/sfx_button.ogg");
    EXPECT_EQ(res.resolveFile("sounds/sfx_button", Resources::kPictureExtensions), std::nullopt);
    // exists() accepts a file of any of these kinds, while loadText() looks only for texts.
    EXPECT_TRUE(res.exists("art/plane"));
    EXPECT_TRUE(res.exists("sounds/sfx_button"));
    EXPECT_FALSE(res.exists("art/ship"));
    EXPECT_EQ(res.loadText("art/plane"), std::nullopt);  // pictures are not texts
}

TEST_F(ResourcesTest, JsonIsParsedOnceAndCached) {
    put("config/Levels/Level1.json", R"({"level": 1, "count_start": 5})");
    Resources res(root_);
    auto first = res.loadJson("config/Levels/Level1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at("count_start"), 5);

    // The file now says 9, but the next load must return the very same document as before, which
    // shows that the disk was not read again.
    put("config/Levels/Level1.json", R"({"level": 1, "count_start": 9})");
    EXPECT_EQ(res.loadJson("config/Levels/Level1").get(), first.get());
    res.clearCache();
    auto reread = res.loadJson("config/Levels/Level1");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->at("count_start"), 9);
    EXPECT_EQ(first->at("count_start"), 5);  // a held document outlives the cache entry
}

TEST_F(ResourcesTest, JsonParseErrorNamesFileAndReason) {
    put("config/adunits.json", "{\"appOpen\": ");
    Resources res(root_);
    ScopedLogCapture capture;
    // A document cut short gives null just as a missing one does; for the broken one the log names
    // the file and the reason.
    EXPECT_EQ(res.loadJson("config/adunits"), nullptr);
    EXPECT_TRUE(capture->contains((root_ / "config/adunits.json").string()));
    EXPECT_TRUE(capture->contains("parse error"));
    EXPECT_EQ(res.loadJson("config/missing"), nullptr);
}
