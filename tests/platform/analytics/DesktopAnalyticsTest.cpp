// The desktop's choice of analytics backend by the settings, and the install's app instance id. A
// collector comes with a sender thread and an HTTP worker of its own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/DataDirectory.h"
#include "engine/io/Log.h"
#include "engine/io/Preferences.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/CollectorAnalytics.h"
#include "platform/analytics/DesktopAnalytics.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/analytics/TeeAnalytics.h"
#include "platform/http/LocalHttpServer.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Checks which backend makeDesktopAnalytics builds for given collector settings, and how the
// install's id is made and stored. Every test gets a fresh temporary directory that holds the
// preferences, the record and, with a collector, the queue, so the tests can look at the files on
// disk as well as at the type of the returned object. make() builds over the same directory and
// the same Preferences object that the test reads afterwards, so SetUp has to come first.
class DesktopAnalyticsThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setConsoleEnabled(false);
        char pattern[] = "/tmp/kestrel-desktop-analytics-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern must be a writable array and dir_ can
        // be set only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        prefs_ = std::make_unique<engine::Preferences>(dir_ / "prefs.json");
    }
    void TearDown() override {
        prefs_.reset();
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        engine::log::setConsoleEnabled(true);
    }
    std::unique_ptr<AnalyticsBackend> make(const CollectorEndpoint& collector) {
        AnalyticsSettings settings;
        settings.collector = collector;
        engine::DataDirectory data(dir_);
        return makeDesktopAnalytics(data, *prefs_, settings);
    }
    [[nodiscard]] std::string closedUrl() const { return "http://127.0.0.1:" + std::to_string(testhttp::closedPort()); }
    // A missing file counts as 0 lines, and a last line without a line break is counted too.
    [[nodiscard]] int recordLines() const {
        std::ifstream in(dir_ / JsonLinesAnalytics::kFileName);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }

    fs::path dir_;
    std::unique_ptr<engine::Preferences> prefs_;
};

TEST_F(DesktopAnalyticsThreaded, WithoutACollectorAddressOnlyTheRecordIsKeptAsBefore) {
    const auto backend = make({});
    EXPECT_NE(dynamic_cast<JsonLinesAnalytics*>(backend.get()), nullptr);
    backend->logEvent("LevelStart", {AnalyticsParam::integer("level", 1)});
    EXPECT_EQ(recordLines(), 1);
    EXPECT_FALSE(fs::exists(dir_ / AnalyticsQueue::kFileName)) << "no queue without a collector";
    EXPECT_FALSE(prefs_->hasKey(kAppInstanceIdKey));
}

TEST_F(DesktopAnalyticsThreaded, WithACollectorBothTheQueueAndTheRecordGetEveryCall) {
    const auto backend = make({closedUrl(), "app", "secret"});
    auto* tee = dynamic_cast<TeeAnalytics*>(backend.get());
    ASSERT_NE(tee, nullptr);
    // Fatal on a mismatch, because both entries are indexed below.
    ASSERT_EQ(tee->backends().size(), 2u);
    auto* collector = dynamic_cast<CollectorAnalytics*>(tee->backends()[0].get());
    ASSERT_NE(collector, nullptr) << "the queue first";
    EXPECT_NE(dynamic_cast<JsonLinesAnalytics*>(tee->backends()[1].get()), nullptr);
    backend->logEvent("LevelStart", {AnalyticsParam::integer("level", 1)});
    EXPECT_EQ(recordLines(), 1);
    EXPECT_EQ(collector->queuedEvents(), 1u);
    EXPECT_TRUE(isAppInstanceId(prefs_->getString(kAppInstanceIdKey)));
}

TEST_F(DesktopAnalyticsThreaded, IncompleteCollectorSettingsSendNothingAndSayWhichIsMissing) {
    struct Case {
        CollectorEndpoint collector;
        std::string names;
    };
    const std::vector<Case> cases = {
        {{"ftp://collector.example", "app", "secret"}, "an http:// or https:// address"},
        {{"https://", "app", "secret"}, "an http:// or https:// address"},
        {{"https://collector.example", "", "secret"}, "the app id"},
        {{"https://collector.example", "app", ""}, "the API secret"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a warning from an earlier one cannot satisfy the
        // check.
        engine::ScopedLogCapture log;
        const auto backend = make(c.collector);
        EXPECT_NE(dynamic_cast<JsonLinesAnalytics*>(backend.get()), nullptr) << c.names;
        EXPECT_TRUE(log->contains("the settings lack " + c.names)) << c.names;
        EXPECT_FALSE(fs::exists(dir_ / AnalyticsQueue::kFileName)) << c.names;
    }
}

TEST_F(DesktopAnalyticsThreaded, TheAppInstanceIdIsMadeOnceAndKeptAndABadOneReplaced) {
    const std::string first = collectorAppInstanceId(*prefs_);
    EXPECT_TRUE(isAppInstanceId(first)) << first;
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(collectorAppInstanceId(*prefs_), first);
    EXPECT_EQ(prefs_->getString(kAppInstanceIdKey), first);
    engine::Preferences otherInstall(dir_ / "other.json");
    EXPECT_NE(collectorAppInstanceId(otherInstall), first) << "another install, another id";
    // Reads the file through a second object while prefs_ is still alive, so an id held only in
    // memory would not pass.
    EXPECT_EQ(engine::Preferences(dir_ / "prefs.json").getString(kAppInstanceIdKey), first)
        << "saved at once, so that a crash cannot make the install a second one";

    // Each value breaks one rule: upper-case digits at the right length, only 4 characters, and 32
    // characters ending in a "g", which is no hex digit.
    for (const std::string bad : {"0123456789ABCDEF0123456789ABCDEF", "0123", "0123456789abcdef0123456789abcdeg"}) {
        prefs_->setString(kAppInstanceIdKey, bad);
        const std::string made = collectorAppInstanceId(*prefs_);
        EXPECT_TRUE(isAppInstanceId(made)) << bad;
        EXPECT_NE(made, bad);
    }
}

}  // namespace
