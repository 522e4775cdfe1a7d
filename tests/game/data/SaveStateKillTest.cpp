#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/io/Log.h"
#include "game/data/Encoder.h"
#include "game/data/JsonSerializer.h"
#include "game/data/SaveState.h"
#include "game/data/SaveTestSupport.h"

namespace {

using save_test::FlightLog;
using save_test::ScratchDirectory;

SaveState storageIn(const std::filesystem::path& dir) {
    return SaveState(dir, std::make_unique<JsonSerializer>(), std::make_unique<Encoder>(), "k1ll-Test!");
}

// A child process saves two versions of a record in turn until it is killed at a random moment; the
// stored record must then be one of the two, whole.
TEST(SaveStateKillTest, KilledMidSaveLeavesTheOldOrTheNewRecord) {
    engine::log::setConsoleEnabled(false);
    ScratchDirectory dir;
    // Different lengths, so a torn write could not pass for the other version.
    const FlightLog versionA{3, "ALPHA", {1, 2, 3}};
    const FlightLog versionB{4, "BRAVO-BRAVO-BRAVO", std::vector<int>(40, 7)};
    SaveState storage = storageIn(dir.path());
    storage.Save("UserData", versionA, true);

    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) storage.Save("UserData", i % 2 == 0 ? versionB : versionA, true);
    const auto saveTime = (std::chrono::steady_clock::now() - started) / 5;
    // Kill anywhere within the first few saves of each child, mostly while one is under way.
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 4);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> delay(0, std::max<long>(longest.count(), 200));

    FlightLog stored = versionA;
    storage.Save("UserData", stored, true);
    int changed = 0;
    constexpr int kKills = 120;
    for (int kill = 0; kill < kKills; ++kill) {
        const FlightLog first = stored == versionA ? versionB : versionA;
        const FlightLog second = stored;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << "fork failed";
        if (child == 0) {
            try {
                SaveState writer = storageIn(dir.path());
                for (;;) {
                    writer.Save("UserData", first, true);
                    writer.Save("UserData", second, true);
                }
            } catch (...) {
                ::_exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself (status " << status << ")";

        const auto loaded = storage.TryLoad<FlightLog>("UserData", true);
        ASSERT_EQ(loaded.failure, SaveFailure::None) << "after kill " << kill << ": " << loaded.message;
        ASSERT_TRUE(*loaded.record == versionA || *loaded.record == versionB) << "after kill " << kill;
        if (!(*loaded.record == stored)) ++changed;
        stored = *loaded.record;
    }
    // Otherwise the children were killed before they ever saved, and nothing was shown.
    EXPECT_GT(changed, 0);
    RecordProperty("changed", changed);
    engine::log::setConsoleEnabled(true);
}

}  // namespace
