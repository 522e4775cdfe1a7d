// Where a run keeps the player's data: a temporary directory of its own, gone when the run is over, or
// the directory it was given, left with what the game wrote in it.
#include <gtest/gtest.h>

#include <filesystem>

#include "SimTestSupport.h"
#include "app/sim/RunDataDirectory.h"
#include "app/sim/Simulator.h"

namespace {

class SimDataDirectoryTest : public simtest::SimDataDirTest {};

}  // namespace

TEST_F(SimDataDirectoryTest, ARunWithoutADataDirectoryRemovesItsTemporaryOneAtTheEnd) {
    sim::SimOptions o = options(0);
    o.dataDir.clear();
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_FALSE(report.dataDir.empty());
    EXPECT_FALSE(std::filesystem::exists(report.dataDir)) << report.dataDir;
}

TEST_F(SimDataDirectoryTest, TheDirectoryARunIsGivenIsKeptWithTheProfileInIt) {
    std::filesystem::remove_all(dataDir);
    const sim::RunReport report = sim::runSimulation(options(0));
    ASSERT_TRUE(report.completed) << report.failure;
    EXPECT_EQ(report.dataDir, dataDir.string());
    EXPECT_TRUE(std::filesystem::exists(dataDir / "UserData")) << "made when missing, and kept";
}

TEST_F(SimDataDirectoryTest, OnlyATemporaryDirectoryIsRemoved) {
    std::string failure;
    std::filesystem::path made;
    {
        std::optional<sim::RunDataDirectory> temporary = sim::RunDataDirectory::open({}, failure);
        ASSERT_TRUE(temporary) << failure;
        EXPECT_TRUE(temporary->temporary());
        made = temporary->path();
        ASSERT_TRUE(std::filesystem::is_directory(made));
        // Moved out, the directory is removed once, by its last owner.
        const sim::RunDataDirectory owner = std::move(*temporary);
        temporary.reset();
        EXPECT_TRUE(std::filesystem::is_directory(made));
    }
    EXPECT_FALSE(std::filesystem::exists(made));

    {
        std::optional<sim::RunDataDirectory> given = sim::RunDataDirectory::open(dataDir, failure);
        ASSERT_TRUE(given) << failure;
        EXPECT_FALSE(given->temporary());
    }
    EXPECT_TRUE(std::filesystem::is_directory(dataDir));
}
