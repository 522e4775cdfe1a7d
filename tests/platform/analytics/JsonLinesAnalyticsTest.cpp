// The desktop analytics file: its exact line format and its behaviour under several writers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/io/DataDirectory.h"
#include "platform/analytics/JsonLinesAnalytics.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class JsonLinesAnalyticsFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrel-analytics-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<std::string> lines() const {
        std::ifstream in(dir_ / "analytics.jsonl");
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
    static double now() {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }

    fs::path dir_;
};

TEST_F(JsonLinesAnalyticsFile, EachCallIsOneLineInTheDocumentedShape) {
    engine::DataDirectory data(dir_ / "nested");  // created on first use
    const double before = now();
    {
        auto analytics = JsonLinesAnalytics::inDataDirectory(data);
        analytics->setCollectionEnabled(true);
        analytics->logEvent("FailedLoadRewardedAd",
                            {AnalyticsParam::text("UnitID", "unit-1"), AnalyticsParam::integer("ErrorCodeAd", 3),
                             AnalyticsParam::text("ErrorMessageAd", "No fill \"here\"")});
        analytics->logEvent("LevelStart", {AnalyticsParam::integer("level", 9'000'000'000)});
        analytics->logEvent("install_event", {});
        analytics->setUserProperty("CurrentLevel", "4");
        analytics->setUserId("player-7");
    }
    const double after = now();
    dir_ /= "nested";
    const auto text = lines();
    ASSERT_EQ(text.size(), 6u);
    const std::vector<std::string> expected = {
        R"({"kind":"collection","value":true})",
        R"({"kind":"event","name":"FailedLoadRewardedAd","params":{"UnitID":"unit-1","ErrorCodeAd":3,)"
        R"("ErrorMessageAd":"No fill \"here\""}})",
        R"({"kind":"event","name":"LevelStart","params":{"level":9000000000}})",
        R"({"kind":"event","name":"install_event","params":{}})",
        R"({"kind":"user_property","name":"CurrentLevel","value":"4"})",
        R"({"kind":"user_id","value":"player-7"})",
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(text[i]);
        auto line = nlohmann::ordered_json::parse(text[i]);
        ASSERT_TRUE(line.contains("time"));
        ASSERT_TRUE(line["time"].is_number_float());
        EXPECT_GE(line["time"].get<double>(), before - 1.0);
        EXPECT_LE(line["time"].get<double>(), after + 1.0);
        EXPECT_EQ(line.back(), line["time"]);  // the time comes last
        line.erase("time");
        EXPECT_EQ(line.dump(), expected[i]);
    }
}

TEST_F(JsonLinesAnalyticsFile, AppendsToWhatEarlierSessionsWrote) {
    { JsonLinesAnalytics(dir_ / "analytics.jsonl").logEvent("First", {}); }
    { JsonLinesAnalytics(dir_ / "analytics.jsonl").logEvent("Second", {}); }
    const auto text = lines();
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(text[1])["name"], "Second");
}

TEST_F(JsonLinesAnalyticsFile, CollectionOffDropsEventsPropertiesAndUserId) {
    JsonLinesAnalytics analytics(dir_ / "analytics.jsonl");
    analytics.setCollectionEnabled(false);
    analytics.logEvent("Dropped", {});
    analytics.setUserProperty("Dropped", "1");
    analytics.setUserId("dropped");
    analytics.setCollectionEnabled(true);
    analytics.logEvent("Kept", {});
    const auto text = lines();
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(text[0])["value"], false);
    EXPECT_EQ(nlohmann::json::parse(text[1])["value"], true);
    EXPECT_EQ(nlohmann::json::parse(text[2])["name"], "Kept");
}

TEST_F(JsonLinesAnalyticsFile, InvalidTextIsReplacedRatherThanLosingTheLine) {
    JsonLinesAnalytics analytics(dir_ / "analytics.jsonl");
    analytics.setUserProperty("bad", std::string("a\xff"
                                                 "b"));
    const auto text = lines();
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(text[0])["value"],
              "a\xEF\xBF\xBD"
              "b");  // U+FFFD stands in
}

class JsonLinesAnalyticsThreaded : public JsonLinesAnalyticsFile {};

class StatusWaiter {
public:
    void set(DependencyStatus status) {
        {
            std::lock_guard lock(mutex_);
            status_ = status;
            thread_ = std::this_thread::get_id();
        }
        changed_.notify_all();
    }
    std::optional<DependencyStatus> wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return status_.has_value(); });
        return status_;
    }
    std::thread::id thread() {
        std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<DependencyStatus> status_;
    std::thread::id thread_;
};

TEST_F(JsonLinesAnalyticsThreaded, DependencyCheckAnswersFromAnotherThread) {
    struct Case {
        fs::path file;
        DependencyStatus expected;
    };
    for (const Case& c : {Case{dir_ / "analytics.jsonl", DependencyStatus::Available},
                          Case{dir_ / "missing-dir" / "analytics.jsonl", DependencyStatus::Unavailable}}) {
        SCOPED_TRACE(c.file.string());
        StatusWaiter waiter;
        {
            JsonLinesAnalytics analytics(c.file);
            analytics.checkDependencies([&](DependencyStatus s) {
                analytics.logEvent("FromTheAnswer", {});  // the answer may use the backend
                waiter.set(s);
            });
            EXPECT_EQ(waiter.wait(), c.expected);
        }
        EXPECT_NE(waiter.thread(), std::this_thread::get_id());
    }
}

TEST_F(JsonLinesAnalyticsThreaded, WritersNeverInterleaveTheirLines) {
    constexpr int kThreads = 8;
    constexpr int kEvents = 250;
    {
        JsonLinesAnalytics analytics(dir_ / "analytics.jsonl");
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&analytics, t] {
                const std::string padding(200, 'x');  // long lines make torn writes likely if unlocked
                for (int i = 0; i < kEvents; ++i) {
                    analytics.logEvent("Write", {AnalyticsParam::integer("thread", t), AnalyticsParam::integer("i", i),
                                                 AnalyticsParam::text("padding", padding)});
                    if (i % 50 == 0) analytics.setUserProperty("Writer" + std::to_string(t), std::to_string(i));
                }
            });
        }
        for (auto& writer : writers) writer.join();
    }
    const auto text = lines();
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kThreads * (kEvents + kEvents / 50)));
    std::map<int, int> nextPerThread;
    for (const auto& line : text) {
        const auto json = nlohmann::json::parse(line);  // throws (fails) on a torn line
        if (json["kind"] != "event") continue;
        const int t = json["params"]["thread"];
        EXPECT_EQ(json["params"]["i"].get<int>(), nextPerThread[t]++);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nextPerThread[t], kEvents);
}

}  // namespace
