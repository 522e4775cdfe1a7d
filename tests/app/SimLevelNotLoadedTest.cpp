// The simulator past a level that cannot be built: it presses the button of "LevelNotLoaded" as a player
// would, and the run goes on with the next level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SimTestSupport.h"
#include "app/sim/Simulator.h"
#include "support/ResourceMirror.h"

namespace {

class SimLevelNotLoadedTest : public simtest::SimDataDirTest {};

}  // namespace

TEST_F(SimLevelNotLoadedTest, TheRunGoesPastALevelThatCannotBeBuilt) {
    sim::SimOptions o = options(2);
    o.resourceDir = testsupport::mirrorResources(KESTREL_RESOURCE_DIR,
                                                 {{"config/Levels/Level2.json", std::string(R"({"count_start": 0})")}});
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    EXPECT_NE(std::find(report.tapped.begin(), report.tapped.end(), "LevelNotLoaded"), report.tapped.end())
        << sim::toText(report);
    ASSERT_EQ(report.levels.size(), 2u) << sim::toText(report);
    EXPECT_EQ(report.levels[0].level, 1);
    EXPECT_EQ(report.levels[1].level, 3) << "level 2 is passed by";
    EXPECT_EQ(report.profileLevelEnd, 4);
}
