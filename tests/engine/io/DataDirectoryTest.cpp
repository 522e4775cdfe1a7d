/*
 * Tests how the data directory is chosen and when it is created. The choice works on environment
 * values passed in as arguments, so the tests do not depend on the variables of the process.
 * Creation is put off until a file path is asked for, and failure is reported through a return
 * value and the log.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/io/DataDirectory.h"
#include "engine/io/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// An empty optional means that the variable is unset, which is a different input from an empty
// string. In expected it means that no directory can be found.
struct LocateCase {
    const char* label;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<std::string> expected;
};
}  // namespace

TEST(DataDirectory, LocateFollowsXdgRules) {
    const LocateCase cases[] = {
        {"xdg wins", "/xdg", "/home/a", "/xdg/kestrel"},
        {"home fallback", std::nullopt, "/home/a", "/home/a/.local/share/kestrel"},
        {"empty xdg ignored", "", "/home/a", "/home/a/.local/share/kestrel"},
        {"relative xdg ignored", "rel/dir", "/home/a", "/home/a/.local/share/kestrel"},
        {"nothing usable", std::nullopt, "", std::nullopt},
        {"relative home", std::nullopt, "home", std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = DataDirectory::locate({c.xdg, c.home});
        if (c.expected) {
            ASSERT_TRUE(found.has_value()) << c.label;
            EXPECT_EQ(*found, fs::path(*c.expected)) << c.label;
        } else {
            EXPECT_FALSE(found.has_value()) << c.label;
        }
    }
}

TEST(DataDirectory, FallsBackToWorkingDirectoryWithWarning) {
    ScopedLogCapture capture;
    // With neither variable set, the result is a path relative to the working directory, and the
    // warning names it.
    DataDirectory dir = DataDirectory::fromEnvironment({std::nullopt, std::nullopt});
    EXPECT_EQ(dir.root(), fs::path("kestrel-data"));
    EXPECT_TRUE(capture->contains("kestrel-data"));
}

TEST(DataDirectory, CreatedOnFirstUseOnly) {
    char pattern[] = "/tmp/kestrel-datadir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path base(pattern);
    DataDirectory dir(base / "nested" / "kestrel");
    EXPECT_FALSE(fs::exists(dir.root()));  // constructing must not touch the disk

    // Asking for a path counts as first use and creates both missing levels, nested and kestrel.
    const fs::path file = dir.file("prefs.json");
    EXPECT_EQ(file, base / "nested" / "kestrel" / "prefs.json");
    EXPECT_TRUE(fs::is_directory(dir.root()));
    fs::remove_all(base);
}

TEST(DataDirectory, ReportsWhenThePathIsAFile) {
    char pattern[] = "/tmp/kestrel-datadir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path base(pattern);
    { std::ofstream(base / "occupied") << "x"; }
    ScopedLogCapture capture;
    DataDirectory dir(base / "occupied");
    // A regular file stands where the directory should go, so creating it must fail with false and
    // a log line naming the path.
    EXPECT_FALSE(dir.ensureCreated());
    EXPECT_TRUE(capture->contains((base / "occupied").string()));
    fs::remove_all(base);
}
