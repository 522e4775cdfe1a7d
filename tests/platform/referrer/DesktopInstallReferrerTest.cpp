// The desktop install referrer read from the data directory, and the scripted one's answer modes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "engine/io/DataDirectory.h"
#include "platform/referrer/DesktopInstallReferrer.h"
#include "platform/referrer/ScriptedInstallReferrer.h"

using platform::DesktopInstallReferrer;
using platform::InstallReferrerResult;
using platform::ScriptedInstallReferrer;

namespace {

// Gives each test its own data directory path and a fetch that turns the callback into a return
// value.
class DesktopInstallReferrerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart, and the counter keeps
        // the tests within one process apart.
        static std::atomic<int> counter{0};
        root = std::filesystem::path(::testing::TempDir()) /
               ("kestrel_referrer_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Clears what an earlier run may have left. The directory is not created here, so a test
        // that never calls write runs without one.
        std::filesystem::remove_all(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void write(const std::string& text) {
        std::filesystem::create_directories(root);
        // Binary mode keeps "\r\n" as given on any platform. Opening the stream truncates the
        // file, so a later case replaces the text of the one before.
        std::ofstream(root / "install_referrer", std::ios::binary) << text;
    }
    // Reads through a new DataDirectory and referrer on each call, so it sees the file as it is
    // now. The callback holds a reference to a local variable, which works because the answer
    // comes before fetchInstallReferrer returns.
    InstallReferrerResult fetch() {
        engine::DataDirectory directory(root);
        DesktopInstallReferrer referrer = DesktopInstallReferrer::inDataDirectory(directory);
        std::optional<InstallReferrerResult> answer;
        referrer.fetchInstallReferrer([&answer](const InstallReferrerResult& r) { answer = r; });
        EXPECT_TRUE(answer.has_value()) << "the desktop referrer answers before the fetch returns";
        // After a failed expectation the test goes on, so a missing answer becomes a default
        // result instead of a read from an empty optional.
        return answer.value_or(InstallReferrerResult{});
    }

    std::filesystem::path root;
};

}  // namespace

TEST_F(DesktopInstallReferrerTest, NoFileIsTheNoReferrerError) {
    // The fields are the referrer text, the error text and the exception flag. A missing file is
    // an ordinary error, so the flag stays false.
    EXPECT_EQ(fetch(), (InstallReferrerResult{"", "no install referrer", false}));
}

TEST_F(DesktopInstallReferrerTest, FileTextIsTheReferrerWithoutSurroundingWhiteSpace) {
    struct Case {
        std::string file;
        std::string referrer;
    };
    // An empty file, or one with just a line break, gives an empty referrer with no error, unlike
    // a missing file. White space is trimmed at both ends, and "%20" and "+" stay undecoded.
    for (const Case& c :
         {Case{"src=offerwall&player_id=P1", "src=offerwall&player_id=P1"},
          Case{"src=offerwall&player_id=P1\n", "src=offerwall&player_id=P1"},
          Case{"  utm_source=google-play&utm_medium=organic\r\n\n", "utm_source=google-play&utm_medium=organic"},
          Case{"a=x%20y+z", "a=x%20y+z"},  // decoding is the attribution record's
          Case{"", ""}, Case{"\n", ""}}) {
        write(c.file);
        EXPECT_EQ(fetch(), (InstallReferrerResult{c.referrer, "", false})) << c.file;
    }
}

TEST_F(DesktopInstallReferrerTest, UnreadableReferrerIsAnExceptionErrorNamingTheFile) {
    std::filesystem::create_directories(root / "install_referrer");  // a directory where the file should be
    const InstallReferrerResult dir = fetch();
    EXPECT_TRUE(dir.IsException);
    EXPECT_TRUE(dir.InstallReferrer.empty());
    EXPECT_NE(dir.Error.find("install_referrer"), std::string::npos) << dir.Error;

    // The directory has to go first, because write opens a file of the same name.
    std::filesystem::remove_all(root / "install_referrer");
    // One byte over the limit is the smallest size that must be refused. The result carries no
    // shortened text, just the error.
    write(std::string(DesktopInstallReferrer::kMaxBytes + 1, 'a'));
    const InstallReferrerResult huge = fetch();
    EXPECT_TRUE(huge.IsException);
    EXPECT_TRUE(huge.InstallReferrer.empty());
    EXPECT_NE(huge.Error.find("longer than"), std::string::npos) << huge.Error;
}

TEST(ScriptedInstallReferrerThreaded, AnswersAtOnceFromItsOwnThreadOrNever) {
    ScriptedInstallReferrer referrer(ScriptedInstallReferrer::referrer("src=offerwall"));
    std::thread::id answeredOn;
    int answers = 0;
    // The callback writes to plain locals, in one case from another thread. The test therefore
    // reads them after waitForAnswers and not straight after that fetch.
    auto done = [&](const InstallReferrerResult& r) {
        EXPECT_EQ(r.InstallReferrer, "src=offerwall");
        answeredOn = std::this_thread::get_id();
        ++answers;
    };
    referrer.fetchInstallReferrer(done);
    EXPECT_EQ(answers, 1);
    // Without a chosen answer mode, the callback runs on the calling thread inside the fetch.
    EXPECT_EQ(answeredOn, std::this_thread::get_id());

    referrer.setResult(ScriptedInstallReferrer::referrer("src=offerwall"), ScriptedInstallReferrer::Answer::OwnThread);
    referrer.fetchInstallReferrer(done);
    referrer.waitForAnswers();
    EXPECT_EQ(answers, 2);
    EXPECT_NE(answeredOn, std::this_thread::get_id());

    // In this mode waitForAnswers must still return. The fetch is counted, so there are 3 fetches
    // but still 2 answers.
    referrer.setResult(ScriptedInstallReferrer::error("no service"), ScriptedInstallReferrer::Answer::Never);
    referrer.fetchInstallReferrer(done);
    referrer.waitForAnswers();
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(referrer.fetches(), 3);
}
