// The collector's outbox in SQLite: windows of events that share their user properties, what removal
// keeps, the cap, damaged files, and writes that survive a kill.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/Log.h"
#include "platform/analytics/AnalyticsQueue.h"

using platform::AnalyticsQueue;
using platform::AnalyticsState;
using platform::QueueWindow;
namespace fs = std::filesystem;

namespace platform {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnalyticsState. Without it a failed comparison of two states would not print them readably.
void PrintTo(const AnalyticsState& state, std::ostream* os) {
    *os << "{";
    for (const auto& [name, value] : state.userProperties) *os << name << "=" << value << " ";
    *os << "user id \"" << state.userId << "\"}";
}
}  // namespace platform

namespace {

// Gives each test a fresh directory and the path of a queue file that does not exist yet. A test
// can open a queue there at once or first put something else in its place.
class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setConsoleEnabled(false);
        // An array and not a pointer to a literal, because mkdtemp writes the generated name over
        // the X characters.
        char pattern[] = "/tmp/kestrel-queue-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        file_ = dir_ / AnalyticsQueue::kFileName;
    }
    void TearDown() override {
        // With an error code, a failed clean-up does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        engine::log::setConsoleEnabled(true);
    }
    // Rows in the table, read past the queue.
    [[nodiscard]] int rows() const {
        sqlite3* db = nullptr;
        // Stays -1 when the file cannot be opened or the query fails, as a real count starts at 0.
        int count = -1;
        // Opened read-only, so that looking neither creates the file nor changes it, even while a
        // queue has it open.
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_exec(
                db, "SELECT COUNT(*) FROM analytics_queue",
                [](void* out, int, char** values, char**) {
                    *static_cast<int*>(out) = std::stoi(values[0]);
                    // Any other value would make sqlite3_exec abort the query.
                    return 0;
                },
                &count, nullptr);
        }
        // Also needed after a failed open, since SQLite usually hands out a handle even then;
        // closing a null one does nothing.
        sqlite3_close(db);
        return count;
    }
    static std::vector<std::string> names(const QueueWindow& w) {
        std::vector<std::string> out;
        for (const auto& e : w.events) out.push_back(e.name);
        return out;
    }

    fs::path dir_;
    fs::path file_;
};

// Four events fall into three windows: LevelStart and LevelWin share level 1, the change to level
// 2 starts a second window, and the new user id a third. Each window must carry the state as it
// was when its events were added, not the latest one.
TEST_F(AnalyticsQueueTest, WindowsKeepTheOrderAndEndWhereAUserPropertyOrTheUserIdChanges) {
    AnalyticsQueue queue(file_);
    ASSERT_TRUE(queue.isOpen());
    queue.setUserProperty("CurrentLevel", "1", 1);
    queue.addEvent("LevelStart", R"({"level":1})", 2);
    queue.setUserProperty("CurrentLevel", "1", 3);  // the same value: no change
    queue.addEvent("LevelWin", R"({"level":1})", 4);
    queue.setUserProperty("CurrentLevel", "2", 5);
    queue.addEvent("LevelStart", R"({"level":2})", 6);
    queue.setUserId("P1", 7);
    queue.addEvent("LevelFailed", R"({"level":2})", 8);
    // Changes of a property or of the user id are not counted as events.
    EXPECT_EQ(queue.events(), 4u);

    QueueWindow w = queue.nextWindow(25);
    EXPECT_EQ(names(w), (std::vector<std::string>{"LevelStart", "LevelWin"}));
    EXPECT_EQ(w.state, (AnalyticsState{{{"CurrentLevel", "1"}}, ""}));
    EXPECT_EQ(w.events[0].params, R"({"level":1})");
    EXPECT_EQ(w.events[0].timeMicros, 2);
    // Reading a window leaves it in the queue; only removal through its last sequence number moves
    // on to the next.
    queue.removeThrough(w.events.back().seq);

    w = queue.nextWindow(25);
    EXPECT_EQ(names(w), (std::vector<std::string>{"LevelStart"}));
    EXPECT_EQ(w.state, (AnalyticsState{{{"CurrentLevel", "2"}}, ""}));
    queue.removeThrough(w.events.back().seq);

    w = queue.nextWindow(25);
    EXPECT_EQ(names(w), (std::vector<std::string>{"LevelFailed"}));
    EXPECT_EQ(w.state, (AnalyticsState{{{"CurrentLevel", "2"}}, "P1"}));
    queue.removeThrough(w.events.back().seq);
    EXPECT_TRUE(queue.nextWindow(25).events.empty());
    EXPECT_EQ(queue.events(), 0u);
}

TEST_F(AnalyticsQueueTest, AWindowHoldsAtMostTheEventsAskedFor) {
    AnalyticsQueue queue(file_);
    for (int i = 0; i < 30; ++i) queue.addEvent("E" + std::to_string(i), "{}", i);
    // No property changes between these events, so only the number asked for ends the window: E0
    // to E24 of 30.
    const QueueWindow w = queue.nextWindow(25);
    ASSERT_EQ(w.events.size(), 25u);
    EXPECT_EQ(w.events.front().name, "E0");
    EXPECT_EQ(w.events.back().name, "E24");
}

// Sent events go, and so do the changes that later ones replaced; the last value of each stays for the
// events still to come, also after a restart.
TEST_F(AnalyticsQueueTest, RemovalKeepsTheStateForLaterEventsAcrossARestartAndTheTableSmall) {
    {
        // The inner scope closes the queue, so the row count and the reopened queue below see what
        // is really on disk.
        AnalyticsQueue queue(file_);
        for (int level = 1; level <= 50; ++level) {
            queue.setUserProperty("CurrentLevel", std::to_string(level), level);
            // The same value each time, so only the first call is a change.
            queue.setUserProperty("src", "offerwall", level);
            queue.addEvent("LevelStart", "{}", level);
            const QueueWindow w = queue.nextWindow(25);
            ASSERT_EQ(w.events.size(), 1u);
            queue.removeThrough(w.events.back().seq);
        }
        // Set when no event is left, so the id has to be stored on its own to survive the restart.
        queue.setUserId("P1", 60);
    }
    EXPECT_LE(rows(), 3) << "only the latest value of each property and of the id is kept";

    AnalyticsQueue reopened(file_);
    EXPECT_EQ(reopened.events(), 0u);
    reopened.setUserProperty("CurrentLevel", "50", 70);  // no change after the restart either
    reopened.addEvent("LevelWin", "{}", 71);
    const QueueWindow w = reopened.nextWindow(25);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.state, (AnalyticsState{{{"CurrentLevel", "50"}, {"src", "offerwall"}}, "P1"}));
    // The three rows of state and the LevelWin event just added.
    EXPECT_LE(rows(), 4);
}

TEST_F(AnalyticsQueueTest, PastTenThousandEventsTheOldestAreDroppedWithACount) {
    engine::ScopedLogCapture log;
    AnalyticsQueue queue(file_);
    // Pins the cap, because the numbers and the log text below are written for 10000.
    ASSERT_EQ(AnalyticsQueue::kMaxEvents, 10000u);
    for (int i = 0; i < 10005; ++i) ASSERT_TRUE(queue.addEvent("E" + std::to_string(i), "{}", i));
    // Of 10005 events the first five, E0 to E4, are dropped one by one as new ones arrive, which
    // leaves E5 as the oldest.
    EXPECT_EQ(queue.events(), 10000u);
    EXPECT_EQ(queue.dropped(), 5u);
    EXPECT_EQ(queue.nextWindow(1).events.at(0).name, "E5");
    EXPECT_TRUE(log->contains("full at 10000 events; 1 of the oldest dropped")) << "the first drop is reported";
    EXPECT_EQ(rows(), 10000);
}

TEST_F(AnalyticsQueueTest, ADamagedFileIsKeptAsideAndANewQueueStarts) {
    {
        std::ofstream out(file_, std::ios::binary);
        // A page of x lacks the header of an SQLite file, so SQLite refuses it as not a database.
        out << std::string(4096, 'x');
    }
    engine::ScopedLogCapture log;
    AnalyticsQueue queue(file_);
    ASSERT_TRUE(queue.isOpen());
    EXPECT_TRUE(log->contains("is not readable"));
    bool kept = false;
    // Only the start of the name is compared, as what follows the dash is left open here.
    for (const auto& entry : fs::directory_iterator(dir_))
        kept = kept || entry.path().filename().string().starts_with("analytics-queue.sqlite.unreadable-");
    EXPECT_TRUE(kept);
    EXPECT_TRUE(queue.addEvent("E", "{}", 1));
    EXPECT_EQ(queue.nextWindow(25).events.size(), 1u);
}

TEST_F(AnalyticsQueueTest, AQueueThatCannotBeOpenedLogsAndKeepsNothing) {
    fs::create_directories(file_);  // a directory where the file should be
    engine::ScopedLogCapture log;
    AnalyticsQueue queue(file_);
    EXPECT_FALSE(queue.isOpen());
    EXPECT_TRUE(log->contains("cannot open"));
    // The object stays usable without a file: adding reports false and reading gives an empty
    // window, so callers need no special case.
    EXPECT_FALSE(queue.addEvent("E", "{}", 1));
    EXPECT_TRUE(queue.nextWindow(25).events.empty());
    EXPECT_TRUE(fs::is_directory(file_)) << "what was there is left alone";
}

// A child writes numbered events and reports each one written through a pipe until it is killed; every
// event it reported is in the queue afterwards, in order, and at most one more.
TEST_F(AnalyticsQueueTest, EveryWriteFinishedBeforeAKillIsKept) {
    // Above what the children write, so the normal cap cannot drop old events and upset the
    // counts.
    constexpr std::size_t kNoCap = 1'000'000;
    auto numbered = [](int n) { return "{\"n\":" + std::to_string(n) + "}"; };
    // A fixed seed repeats the same delays on each run, though where a kill lands still depends on
    // the machine.
    std::mt19937 random(14);
    std::uniform_int_distribution<int> delayMs(5, 60);
    // The number the next child starts with, which is also how many events the queue holds.
    int next = 0;
    for (int kill = 0; kill < 12; ++kill) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        // No queue is open in the parent at this point, because the one below ends with each
        // round. An SQLite connection must not be carried across a fork.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            AnalyticsQueue queue(file_, kNoCap);
            for (int n = next;; ++n) {
                // The number is reported only after addEvent has returned, so a reported event
                // must be on disk. The child leaves with _exit to skip the test program's own
                // clean-up, and the codes 3 and 4 tell which step failed.
                if (!queue.addEvent("E", numbered(n), n)) ::_exit(3);
                if (::write(pipeFds[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(4);
            }
        }
        ::close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        // Waiting for the child's end ensures that its file locks are gone before the parent opens
        // the queue.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writing child stopped by itself (status " << status << ")";
        // The value that stands if this child was killed before it reported anything.
        int reported = next - 1;
        // Reads to the end of the pipe, which comes because the child is dead and the parent has
        // closed its own writing end. The last number read stays in reported.
        for (int n = 0; ::read(pipeFds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);) reported = n;
        ::close(pipeFds[0]);

        AnalyticsQueue queue(file_, kNoCap);
        const std::size_t expected = static_cast<std::size_t>(reported + 1);
        ASSERT_GE(queue.events(), expected) << "after kill " << kill;
        // The one extra is an event stored just before the kill came, ahead of its report. With 41
        // reported, numbering from 0, the queue holds 42 or 43.
        ASSERT_LE(queue.events(), expected + 1) << "after kill " << kill;
        // Taken from the queue and not from the reports, so that an unreported event does not get
        // its number used twice.
        next = static_cast<int>(queue.events());
    }
    AnalyticsQueue queue(file_, kNoCap);
    int n = 0;
    for (QueueWindow w = queue.nextWindow(500); !w.events.empty(); w = queue.nextWindow(500)) {
        // Numbers without a gap or repeat, across all twelve children, show that nothing was lost
        // or reordered.
        for (const auto& e : w.events) ASSERT_EQ(e.params, numbered(n++));
        queue.removeThrough(w.events.back().seq);
    }
    EXPECT_EQ(n, next);
    EXPECT_GT(n, 12) << "the children were killed before they wrote anything";
}

}  // namespace
