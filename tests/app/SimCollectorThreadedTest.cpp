// The game's analytics reaching a collector, end to end: whole simulator runs against a local collector
// on the loopback interface, one that is down for the first half of a run, and a loop of simulator
// processes killed at random moments. The analytics file "analytics.jsonl" is what the game recorded;
// the collector must have got every event of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SimTestSupport.h"
#include "app/sim/Simulator.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/AnalyticsRecord.h"
#include "platform/analytics/CollectorServer.h"
#include "platform/analytics/DesktopAnalytics.h"

extern char** environ;

using testcollector::CollectorServer;
using testcollector::ReceivedEvent;
using testcollector::RecordedEvent;
using namespace std::chrono_literals;

namespace {

class SimCollectorThreaded : public simtest::SimDataDirTest {
protected:
    [[nodiscard]] sim::SimOptions collectorRun(int levels, const std::string& url) const {
        sim::SimOptions o = options(levels);
        o.analyticsUrl = url;
        o.analyticsAppId = testcollector::kAppId;
        o.analyticsSecret = testcollector::kSecret;
        return o;
    }
    [[nodiscard]] std::vector<RecordedEvent> recorded() const {
        return testcollector::recordedEvents(dataDir / "analytics.jsonl");
    }
    [[nodiscard]] std::string appInstanceId() const {
        const engine::Preferences prefs(dataDir / engine::Preferences::kDefaultFileName);
        return prefs.getString(platform::kAppInstanceIdKey);
    }
    [[nodiscard]] std::size_t stillQueued() const {
        const platform::AnalyticsQueue queue(dataDir / platform::AnalyticsQueue::kFileName);
        return queue.events();
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines) out += line + "\n";
        return out;
    }

    // The collector got exactly the record: every event once, in order, with its parameters, the user
    // properties and user id of its moment, and a time within a second of the record's.
    void expectDeliveredOnce(const CollectorServer& server) const {
        const std::vector<RecordedEvent> local = recorded();
        const std::vector<ReceivedEvent> received = server.acceptedEvents();
        ASSERT_GT(local.size(), 20u) << "the run logged too little to show anything";
        ASSERT_EQ(received.size(), local.size());
        const std::string id = appInstanceId();
        EXPECT_TRUE(platform::isAppInstanceId(id)) << id;
        for (std::size_t i = 0; i < local.size(); ++i) {
            const RecordedEvent& l = local[i];
            const ReceivedEvent& r = received[i];
            ASSERT_EQ(r.name, l.name) << "event " << i;
            EXPECT_EQ(r.params, l.params) << "event " << i << " " << l.name;
            EXPECT_EQ(r.userProperties, l.userProperties) << "event " << i << " " << l.name;
            EXPECT_EQ(r.userId, l.userId) << "event " << i << " " << l.name;
            EXPECT_NEAR(static_cast<double>(r.timeMicros) / 1e6, l.time, 1.0) << "event " << i << " " << l.name;
            EXPECT_EQ(r.appInstanceId, id);
        }
        EXPECT_EQ(stillQueued(), 0u);
    }
};

TEST_F(SimCollectorThreaded, TenLevelsDeliverEveryEventOfTheRecordInOrderWithItsUserProperties) {
    CollectorServer server;
    sim::SimOptions o = collectorRun(10, server.url());
    // An offerwall player: a user id and the referrer's keys as user properties too.
    o.referrer = "src=offerwall&player_id=P1";
    o.postbackUrl = server.url();
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_EQ(report.levels.size(), 10u) << sim::toText(report);
    EXPECT_TRUE(server.violations().empty()) << joined(server.violations());
    expectDeliveredOnce(server);

    const std::vector<ReceivedEvent> received = server.acceptedEvents();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().userId, "P1");
    EXPECT_EQ(received.back().userProperties.value("src", ""), "offerwall");
    EXPECT_EQ(received.back().userProperties.value("CurrentLevel", ""), "11");
    EXPECT_EQ(analyticsEvents("install_event"), 1);
}

// The collector is not there while the first half of the events is logged, and comes up at the same
// address during the run.
TEST_F(SimCollectorThreaded, ACollectorDownForTheFirstHalfGetsEverythingOnceWhenItComesUp) {
    const int port = testcollector::reservePort();
    sim::SimOptions o = collectorRun(5, "http://127.0.0.1:" + std::to_string(port));
    o.analyticsTiming.firstRetry = 20ms;
    o.analyticsTiming.longestRetry = 200ms;
    // The end waits for the queue; with a collector up it is empty long before this.
    o.analyticsTiming.drainOnClose = 60s;
    engine::ScopedLogCapture log;
    sim::RunReport report;
    std::thread run([&report, o] { report = sim::runSimulation(o); });

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::size_t before = 0;
    while ((before = recorded().size()) < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    CollectorServer server({}, port);
    run.join();
    ASSERT_GE(before, 20u) << "the run logged too little before the collector came up";
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(report.completed) << report.failure;
    EXPECT_TRUE(log->contains("did not take")) << "the collector was never found down";
    EXPECT_TRUE(log->contains("delivering again"));
    EXPECT_LT(before, recorded().size()) << "the run was over before the collector came up";
    EXPECT_TRUE(server.violations().empty()) << joined(server.violations());
    expectDeliveredOnce(server);
}

#ifdef KESTREL_SIM_BINARY
// A started simulator process, its output thrown away.
pid_t spawnSimulator(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string binary = KESTREL_SIM_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Simulator processes killed at random moments against a live collector, each starting again as a new
// player on the same install (its queue, record and preferences stay), then one clean run. Every
// event of the record must have arrived; a kill may cost one request twice (the collector answered,
// the removal from the queue did not happen) and one event that was queued but not yet recorded.
TEST_F(SimCollectorThreaded, KilledAtRandomMomentsNoRecordedEventIsLostAndAtMostOneRequestPerKillComesTwice) {
    CollectorServer server;
    const std::vector<std::string> args = {
        "--data-dir",         dataDir.string(),      "--levels",           "10",
        "--analytics-url",    server.url(),          "--analytics-app-id", testcollector::kAppId,
        "--analytics-secret", testcollector::kSecret};
    struct Span {
        double from;
        double to;
    };
    std::vector<Span> runs;
    std::mt19937 random(1414);
    std::uniform_int_distribution<int> delayMs(0, 700);
    int kills = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::filesystem::remove(dataDir / "UserData");
        const double from = wallSeconds();
        const pid_t child = spawnSimulator(args);
        ASSERT_GT(child, 0) << "the simulator did not start: " << KESTREL_SIM_BINARY;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        runs.push_back({from, wallSeconds()});
        if (WIFSIGNALED(status)) ++kills;
    }
    EXPECT_GE(kills, 50);

    std::filesystem::remove(dataDir / "UserData");
    std::vector<std::string> clean = args;
    clean[3] = "1";
    const double from = wallSeconds();
    const pid_t last = spawnSimulator(clean);
    ASSERT_GT(last, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(last, &status, 0), last);
    runs.push_back({from, wallSeconds()});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the clean run failed (status " << status << ")";
    EXPECT_EQ(stillQueued(), 0u);
    EXPECT_TRUE(server.violations().empty()) << joined(server.violations());

    const std::vector<RecordedEvent> local = recorded();
    const std::vector<ReceivedEvent> received = server.acceptedEvents();
    ASSERT_GT(local.size(), 100u) << "the runs were killed before they logged much";
    auto runOf = [&runs](double t) {
        for (std::size_t k = 0; k < runs.size(); ++k)
            if (t >= runs[k].from && t <= runs[k].to) return static_cast<int>(k);
        return -1;
    };
    std::vector<int> localRun;
    for (const RecordedEvent& l : local) localRun.push_back(runOf(l.time));

    // Each event the collector got is the record's event of the same run, with the same name and
    // parameters, recorded at or just after the moment it was queued.
    std::vector<int> copies(local.size(), 0);
    std::set<int> repeatedRequests;
    int unrecorded = 0;
    const std::string id = appInstanceId();
    for (const ReceivedEvent& r : received) {
        EXPECT_EQ(r.appInstanceId, id) << "one install, one app instance id";
        const double t = static_cast<double>(r.timeMicros) / 1e6;
        const int run = runOf(t);
        std::size_t best = local.size();
        for (std::size_t i = 0; i < local.size(); ++i) {
            if (localRun[i] != run || local[i].name != r.name || local[i].params != r.params) continue;
            if (local[i].time < t - 2e-6) continue;
            if (best == local.size() || local[i].time < local[best].time) best = i;
        }
        if (best == local.size()) {
            ++unrecorded;
            continue;
        }
        if (copies[best]++ > 0) repeatedRequests.insert(r.request);
    }
    for (std::size_t i = 0; i < local.size(); ++i)
        EXPECT_GE(copies[i], 1) << "recorded event " << i << " (" << local[i].name << ") never arrived";
    EXPECT_LE(static_cast<int>(repeatedRequests.size()), kills);
    EXPECT_LE(unrecorded, kills);
    RecordProperty("events", static_cast<int>(local.size()));
    RecordProperty("repeatedRequests", static_cast<int>(repeatedRequests.size()));
    RecordProperty("unrecorded", unrecorded);
}
#endif

}  // namespace
