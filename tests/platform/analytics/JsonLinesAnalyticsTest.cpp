// The desktop analytics file: its exact line format and its behaviour under several writers.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/io/DataDirectory.h"
#include "engine/io/Log.h"
#include "platform/analytics/JsonLinesAnalytics.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Drives JsonLinesAnalytics against real files in a fresh temporary directory, then reads the
// lines back and parses them as JSON. The tests cover the shape of a line, the collection switch,
// moving a full file aside, failed writes and calls from several threads. Some read the file while
// the backend is still open, so a line has to be in the file by the time its call returns. lines()
// is enough where only the content matters; linesOf() also tells whether the last line was
// finished.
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
    // Takes an unfinished last line for a line like the others, and gives an empty list when the
    // file is missing.
    std::vector<std::string> lines() const {
        std::ifstream in(dir_ / "analytics.jsonl");
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
    // Seconds since the epoch with a fraction, to be compared with a line's "time".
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
        // 9,000,000,000 does not fit in 32 bits, so a narrower integer on the way to the file
        // would show.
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
        // ordered_json keeps the keys in the order they were written, where plain json would sort
        // them; the comparison of dump() with the expected text below depends on it.
        auto line = nlohmann::ordered_json::parse(text[i]);
        ASSERT_TRUE(line.contains("time"));
        ASSERT_TRUE(line["time"].is_number_float());
        // A second of slack on either side leaves room for rounding in the written time.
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
    // Each backend above is a temporary that ends with its statement, so the second one opens a
    // file that already has a line.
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
    // The two switches are themselves recorded, even the one that turns collection off; with
    // "Kept" that makes three lines.
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(text[0])["value"], false);
    EXPECT_EQ(nlohmann::json::parse(text[1])["value"], true);
    EXPECT_EQ(nlohmann::json::parse(text[2])["name"], "Kept");
}

TEST_F(JsonLinesAnalyticsFile, InvalidTextIsReplacedRatherThanLosingTheLine) {
    JsonLinesAnalytics analytics(dir_ / "analytics.jsonl");
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one. The byte 0xFF never occurs in valid UTF-8. The expected text below is split for the
    // same reason.
    analytics.setUserProperty("bad", std::string("a\xff"
                                                 "b"));
    const auto text = lines();
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(text[0])["value"],
              "a\xEF\xBF\xBD"
              "b");  // U+FFFD stands in
}

// Every line of a file; the second value is false when the file does not end with a line break.
std::pair<std::vector<std::string>, bool> linesOf(const fs::path& file) {
    // Binary mode, so that the line breaks are seen exactly as they were written.
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(all.substr(start, end - start));
    // What follows the last line break is kept as a line of its own: "a\nb" gives "a" and "b" with
    // false, while "a\n" gives just "a" with true.
    if (start < all.size()) result.push_back(all.substr(start));
    // An empty file counts as whole, so a caller that needs content must check the list as well.
    return {result, all.empty() || all.back() == '\n'};
}

int warnings(const engine::RecordingLogSink& log) {
    int count = 0;
    for (const auto& entry : log.entries()) count += entry.level == engine::LogLevel::Warning ? 1 : 0;
    return count;
}

TEST_F(JsonLinesAnalyticsFile, AFileThatReaches8MiBIsMovedAsideReplacingTheOlderOne) {
    const fs::path file = dir_ / "analytics.jsonl";
    const fs::path older = dir_ / "analytics.jsonl.1";
    { std::ofstream(older) << "{\"kind\":\"event\",\"name\":\"FromTwoRunsAgo\"}\n"; }
    {
        // What earlier runs wrote: just under 8 MiB of whole lines.
        std::ofstream out(file, std::ios::binary);
        const std::string line =
            "{\"kind\":\"event\",\"name\":\"Old\",\"params\":{\"pad\":\"" + std::string(1000, 'p') + "\"}}\n";
        const std::uint64_t limit = std::uint64_t{8} << 20;
        // A line is 1050 bytes, so 7989 of them make 8,388,450, which is 158 short of the limit of
        // 8,388,608. The "New" event has 100 bytes of padding besides its keys and time and no
        // longer fits, so the very first call has to move the file.
        for (std::uint64_t written = 0; written + line.size() <= limit - 50; written += line.size()) out << line;
    }
    const auto sizeBefore = fs::file_size(file);
    {
        JsonLinesAnalytics analytics(file);
        analytics.logEvent("New", {AnalyticsParam::text("pad", std::string(100, 'n'))});
        analytics.logEvent("Newer", {});
    }

    ASSERT_TRUE(fs::exists(older));
    // An equal size shows that the file was moved as it stood, with nothing added or cut off.
    EXPECT_EQ(fs::file_size(older), sizeBefore) << "the full file is the one kept";
    EXPECT_FALSE(fs::exists(dir_ / "analytics.jsonl.2"));
    const auto [current, whole] = linesOf(file);
    EXPECT_TRUE(whole);
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(current[0])["name"], "New");
    EXPECT_EQ(nlohmann::json::parse(current[1])["name"], "Newer");
    EXPECT_EQ(linesOf(older).first.front().find("FromTwoRunsAgo"), std::string::npos);
}

TEST_F(JsonLinesAnalyticsFile, RotationKeepsEveryLineWholeInTheTwoNewestFilesUnderTheSize) {
    const fs::path file = dir_ / "analytics.jsonl";
    constexpr std::uint64_t kLimit = 2000;
    constexpr int kEvents = 300;
    {
        JsonLinesAnalytics analytics(file, kLimit);
        // At about 70 bytes a line, 300 events come to some 21,000 bytes, so the file is moved
        // aside about ten times.
        for (int i = 0; i < kEvents; ++i) analytics.logEvent("E", {AnalyticsParam::integer("i", i)});
    }
    EXPECT_LE(fs::file_size(file), kLimit);
    EXPECT_LE(fs::file_size(dir_ / "analytics.jsonl.1"), kLimit);
    // A line here is shorter than 100 bytes, so a file that was moved only because the next line
    // did not fit must end within 100 bytes of the limit.
    EXPECT_GT(fs::file_size(dir_ / "analytics.jsonl.1"), kLimit - 100) << "moved aside only when full";
    // Counts everything in the directory, so a third file under whatever name would fail the test.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
    // The two files hold the newest events, each once, in order, without a gap between them.
    std::vector<int> seen;
    // The older file comes first, so the numbers should run on from its last line into the current
    // file.
    for (const fs::path& f : {fs::path(dir_ / "analytics.jsonl.1"), file}) {
        const auto [text, whole] = linesOf(f);
        EXPECT_TRUE(whole) << f;
        for (const std::string& line : text) seen.push_back(nlohmann::json::parse(line)["params"]["i"].get<int>());
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), kEvents - 1);
    for (std::size_t k = 1; k < seen.size(); ++k) EXPECT_EQ(seen[k], seen[k - 1] + 1);
}

TEST_F(JsonLinesAnalyticsFile, ARunStartsOnAFreshLineAfterOneThatWasCutOff) {
    const fs::path file = dir_ / "analytics.jsonl";
    { std::ofstream(file, std::ios::binary) << "{\"kind\":\"event\",\"name\":\"Whole\"}\n{\"kind\":\"event\",\"na"; }
    {
        JsonLinesAnalytics analytics(file);
        analytics.logEvent("First", {});
        analytics.logEvent("Second", {});
    }
    const auto [text, whole] = linesOf(file);
    EXPECT_TRUE(whole);
    // The whole line, the cut-off one and the two new ones. Had "First" been appended straight to
    // the fragment, there would be three and "First" could not be parsed.
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(text[1], "{\"kind\":\"event\",\"na");
    EXPECT_EQ(nlohmann::json::parse(text[2])["name"], "First");
    EXPECT_EQ(nlohmann::json::parse(text[3])["name"], "Second");
}

TEST_F(JsonLinesAnalyticsFile, AFullDiskIsOneWarningNamingTheReasonAndNoCrash) {
    // Every write to /dev/full fails with ENOSPC, which stands for a full disk without filling
    // one.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    engine::ScopedLogCapture log;
    {
        JsonLinesAnalytics analytics("/dev/full");
        for (int i = 0; i < 5; ++i) analytics.logEvent("Lost", {});
        analytics.setUserProperty("Lost", "1");
    }
    EXPECT_EQ(warnings(log.sink()), 1) << "one warning per failure, not one per line";
    EXPECT_TRUE(log->contains("Analytics: writing to \"/dev/full\" failed: " +
                              std::error_code(ENOSPC, std::generic_category()).message()));
}

// A child process needs death tests, which a build without fork (the browser build) does not have.
#if GTEST_HAS_DEATH_TEST
// Run in a child process: fills `file` past a file-size limit, then lifts the limit and writes again.
// Returns 0 when all went as it should, else the number of the check that failed.
int writePastAFileSizeLimit(const fs::path& file, rlim_t bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    // Only the soft limit is lowered. A process may raise that again up to its hard limit without
    // privileges, which the second half relies on.
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    engine::ScopedLogCapture log;
    JsonLinesAnalytics analytics(file);
    // Each line is over 100 bytes, so 200 of them far exceed the 4096 bytes the test passes in,
    // and many writes fail after the first failure.
    for (int i = 0; i < 200; ++i) analytics.logEvent("Filling", {AnalyticsParam::text("pad", std::string(40, 'f'))});
    if (fs::file_size(file) > bytes) return 11;
    if (!log->contains("failed: " + std::error_code(EFBIG, std::generic_category()).message())) return 12;
    if (warnings(log.sink()) != 1) return 13;
    // Room again: writing goes on, on a line of its own.
    limit.rlim_cur = hard;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    analytics.logEvent("After", {});
    const auto [text, whole] = linesOf(file);
    if (!whole || text.empty()) return 14;
    // Only the last line is parsed, since an earlier one may be a fragment left by the write that
    // hit the limit.
    if (nlohmann::json::parse(text.back(), nullptr, false).value("name", "") != "After") return 14;
    if (!log->contains("writing to \"" + file.string() + "\" again")) return 15;
    return 0;
}

// A process with a file-size limit gets SIGXFSZ for a write past it, which ends the process unless
// ignored: the backend must turn that into a failed write.
TEST_F(JsonLinesAnalyticsFile, WritingPastTheFileSizeLimitFailsWithoutEndingTheProcess) {
    const fs::path file = dir_ / "analytics.jsonl";
    // The limit holds for a whole process, so it is set in the child that EXPECT_EXIT starts and
    // the other tests keep theirs. _Exit hands the returned number over as the exit code: 0
    // passes, 10 to 15 tell which check failed, and an end by signal does not match either.
    EXPECT_EXIT(std::_Exit(writePastAFileSizeLimit(file, 4096)), ::testing::ExitedWithCode(0), "");
}
#endif  // GTEST_HAS_DEATH_TEST

// The same fixture under another suite name, so that the tests that start threads can be picked
// out by a filter.
class JsonLinesAnalyticsThreaded : public JsonLinesAnalyticsFile {};

// Carries one answer from the thread that gives it to the test's thread. The status and the thread
// id are set under one lock, so whoever sees the status can also read the id that belongs to it.
class StatusWaiter {
public:
    // Has to be called on the answering thread itself, as it notes the id of its caller.
    void set(DependencyStatus status) {
        {
            std::lock_guard lock(mutex_);
            status_ = status;
            thread_ = std::this_thread::get_id();
        }
        changed_.notify_all();
    }
    // Returns at once if the answer came before the wait, and an empty optional after ten seconds
    // without one, so a lost answer fails the test instead of hanging it.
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
    // The second path lies in a directory that does not exist, so its file cannot be created.
    for (const Case& c : {Case{dir_ / "analytics.jsonl", DependencyStatus::Available},
                          Case{dir_ / "missing-dir" / "analytics.jsonl", DependencyStatus::Unavailable}}) {
        SCOPED_TRACE(c.file.string());
        // Declared outside the backend's scope so that it outlives the backend, whose answer
        // refers to it.
        StatusWaiter waiter;
        {
            JsonLinesAnalytics analytics(c.file);
            analytics.checkDependencies([&](DependencyStatus s) {
                // Would deadlock if the backend called the answer while holding a non-recursive
                // lock that logEvent also takes.
                analytics.logEvent("FromTheAnswer", {});  // the answer may use the backend
                waiter.set(s);
            });
            EXPECT_EQ(waiter.wait(), c.expected);
        }
        // Read after wait(), because until an answer is set the id is that of no thread and would
        // differ anyway.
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
                    // True for i = 0, 50, 100, 150 and 200, so each writer adds 5 property lines
                    // to its 250 events.
                    if (i % 50 == 0) analytics.setUserProperty("Writer" + std::to_string(t), std::to_string(i));
                }
            });
        }
        for (auto& writer : writers) writer.join();
    }
    const auto text = lines();
    // 8 * (250 + 5) = 2040 lines; a lost or split line changes the count.
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kThreads * (kEvents + kEvents / 50)));
    std::map<int, int> nextPerThread;
    for (const auto& line : text) {
        const auto json = nlohmann::json::parse(line);  // throws (fails) on a torn line
        // Property lines carry no "params" and are left out of the order check.
        if (json["kind"] != "event") continue;
        const int t = json["params"]["thread"];
        // Lines of different threads may alternate in whatever way, but each thread's own numbers
        // must come in the order of its calls; a thread seen for the first time starts at 0.
        EXPECT_EQ(json["params"]["i"].get<int>(), nextPerThread[t]++);
    }
    // Catches events missing from the end of a thread's run, which leave no gap for the check
    // above to notice.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nextPerThread[t], kEvents);
}

}  // namespace
