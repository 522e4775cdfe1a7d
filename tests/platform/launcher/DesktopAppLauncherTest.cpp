// The desktop launcher with fake programs: what reaches the program's argv, and what the exit status means.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/io/Log.h"
#include "platform/launcher/DesktopAppLauncher.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Each test works in a temporary directory of its own, which holds the fake shell programs and the
// file that the recorder writes.
class DesktopAppLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array, and dir_ may
        // be copied from it only after the call.
        char pattern[] = "/tmp/kestrel-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Writes each argument on a line of its own, so a split or a shell expansion shows.
        recorder_ =
            program("record", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + args().string() +
                                  ".tmp\"; mv \"" + args().string() + ".tmp\" \"" + args().string() + "\"\nexit 0");
    }
    void TearDown() override {
        // The overload with an error code does not throw when something in the directory cannot be
        // removed.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Writes a shell script and makes it executable for its owner. The stream is a temporary, so
    // the file is flushed and closed before its permissions change and before a launcher can run
    // it.
    fs::path program(const std::string& name, const std::string& body) {
        const fs::path file = dir_ / name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
        return file;
    }
    fs::path args() const { return dir_ / "args.txt"; }
    // With wait set, polls every 5 ms for up to ten seconds until the recorder's file exists. The
    // recorder writes a .tmp file and renames it, so once args.txt exists it is complete. If it
    // never comes, the result is empty and the caller's comparison fails instead of hanging.
    std::vector<std::string> recordedArgs(bool wait) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (wait && !fs::exists(args()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream in(args());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path dir_;
    fs::path recorder_;
};

TEST(DesktopAppLauncherArgv, PlaceholdersAreReplacedInsideItemsAndNeverSplit) {
    struct Case {
        std::vector<std::string> command;
        std::string value;
        std::vector<std::string> expected;
    };
    // The value goes in as plain text and is not searched for the placeholder again: "x{package}"
    // put twice into "{package}-{package}" gives "x{package}-x{package}". A value with spaces and
    // a semicolon stays one item, and a command without a placeholder comes back unchanged.
    const std::vector<Case> cases = {
        {{"gtk-launch", "{package}"}, "com.example.partner", {"gtk-launch", "com.example.partner"}},
        {{"xdg-open", "market://details?id={package}"}, "a.b", {"xdg-open", "market://details?id=a.b"}},
        {{"tool", "{package}"}, "has space; rm -rf ~", {"tool", "has space; rm -rf ~"}},
        {{"tool", "{package}-{package}"}, "x{package}", {"tool", "x{package}-x{package}"}},
        {{"tool", "--flag"}, "unused", {"tool", "--flag"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopAppLauncher::buildArgv(c.command, "{package}", c.value), c.expected) << c.value;
    }
}

TEST(DesktopAppLauncherArgv, PackageIdsAndAddressesThatCouldPassForOptionsAreRefused) {
    for (const char* good : {"com.example.partner", "a", "A1.b_2"}) EXPECT_TRUE(isValidPackageId(good)) << good;
    // Refused are the empty id, a leading dash, an empty segment ("com..x", ".com", "com."), a
    // segment that begins with a digit, and a slash or a space.
    for (const char* bad : {"", "-h", "--help", "com..x", ".com", "com.", "1com", "com.9x", "com/x", "com x"}) {
        EXPECT_FALSE(isValidPackageId(bad)) << bad;
    }
    // The address the code builds for a package must itself pass the address check.
    EXPECT_TRUE(isValidStoreUrl(storeUrlFor("com.example.partner")));
    EXPECT_EQ(storeUrlFor("com.example.partner"), "market://details?id=com.example.partner");
    // Besides the empty string and a leading dash, an address fails for the file and javascript
    // schemes and for a space or a line break inside it.
    for (const char* bad : {"", "-x", "file:///etc/passwd", "https://a b", "https://a\nb", "javascript:alert(1)"}) {
        EXPECT_FALSE(isValidStoreUrl(bad)) << bad;
    }
}

TEST_F(DesktopAppLauncherTest, LaunchPassesThePackageAsOneArgvItemWithoutAShell) {
    // The first command serves packages, the second serves store addresses, and the last number is
    // how many seconds a launch waits for the program to exit.
    DesktopAppLauncher launcher({{recorder_.string(), "--id", "{package}"}, {recorder_.string(), "{url}"}, 5.0});
    ASSERT_TRUE(launcher.launchPackage(std::string(kPartnerPackage)));
    // No polling is needed: the recorder exits well within the 5 s wait, so its file is in place
    // when launchPackage returns.
    EXPECT_EQ(recordedArgs(false), (std::vector<std::string>{"--id", std::string(kPartnerPackage)}));
}

TEST_F(DesktopAppLauncherTest, StoreAddressReachesTheProgramVerbatim) {
    const fs::path marker = dir_ / "expanded";
    // A shell would run the touch and create the marker. ${IFS} stands where a space would be,
    // because an address with a real space is refused before any program starts.
    const std::string url = "https://store.example/details?id=a.b&x=$(touch${IFS}" + marker.string() + ")`id`;|*";
    DesktopAppLauncher launcher({{recorder_.string(), "{package}"}, {recorder_.string(), "--open={url}"}, 5.0});
    ASSERT_TRUE(launcher.openStoreUrl(url));
    // Polls for the file, so the check does not depend on openStoreUrl having waited for the
    // program to exit.
    EXPECT_EQ(recordedArgs(true), std::vector<std::string>{"--open=" + url});
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(DesktopAppLauncherTest, LauncherThatFailsMeansNotInstalled) {
    const auto failing = program("fail", "exit 3");
    DesktopAppLauncher launcher({{failing.string(), "{package}"}, {failing.string(), "{url}"}, 5.0});
    engine::ScopedLogCapture capture;
    EXPECT_FALSE(launcher.launchPackage("com.example.partner"));
    EXPECT_TRUE(capture->contains("exit status 3"));
}

TEST_F(DesktopAppLauncherTest, LauncherStillRunningAfterTheWaitCountsAsStarted) {
    // The program sleeps for 1 s and the wait is 0.05 s, so the launcher has no exit status yet
    // when it must answer. It answers true and still counts the child as running.
    const auto slow = program("slow", "sleep 1");
    DesktopAppLauncher launcher({{slow.string(), "{package}"}, {slow.string(), "{url}"}, 0.05});
    EXPECT_TRUE(launcher.launchPackage("com.example.partner"));
    EXPECT_EQ(launcher.runningChildren(), 1u);
}

TEST_F(DesktopAppLauncherTest, MissingProgramOrRefusedInputIsFalseAndLogged) {
    // One command is a full path to a file that does not exist, the other a bare name without a
    // slash. Both must give false.
    DesktopAppLauncher missing(
        {{(dir_ / "no-such-program").string(), "{package}"}, {"kestrel-no-such-program-anywhere", "{url}"}, 5.0});
    engine::ScopedLogCapture capture;
    EXPECT_FALSE(missing.launchPackage("com.example.partner"));
    EXPECT_FALSE(missing.openStoreUrl("market://details?id=com.example.partner"));
    EXPECT_EQ(capture->count("Launcher: cannot start \"" + (dir_ / "no-such-program").string() +
                             "\": No such file or directory"),
              1);

    // The recorder would leave args.txt behind if it ran, so the missing file at the end shows
    // that refused input started no program.
    DesktopAppLauncher recorder({{recorder_.string(), "{package}"}, {recorder_.string(), "{url}"}, 5.0});
    EXPECT_FALSE(recorder.launchPackage("--help"));
    EXPECT_FALSE(recorder.openStoreUrl("-x"));
    EXPECT_TRUE(capture->contains("refused the package id \"--help\""));
    EXPECT_FALSE(fs::exists(args()));
}

}  // namespace
