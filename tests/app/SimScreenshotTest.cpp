// The simulator's pictures: when they are taken, what they are called, and that they are real PNGs of
// the game's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "app/sim/Screenshots.h"
#include "app/sim/Simulator.h"

namespace {

// The zero defaults can never match the expected 540 by 960, so an unreadable picture fails the
// size checks.
struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size from the PNG's header chunk; zero when the file is not a PNG.
PngSize pngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then width at 16 and height at 20.
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    const std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A file shorter than 24 bytes leaves the stream failed, so it counts as no PNG.
    if (!in || !std::equal(signature.begin(), signature.end(), head.begin())) return {};
    // PNG stores numbers with the high byte first: 00 00 02 1C is 2 * 256 + 28 = 540. Each byte is
    // widened before the shift, so a high top byte cannot land in an int's sign bit.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
               (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]};
    };
    return {be32(16), be32(20)};
}

class SimScreenshotTest : public simtest::SimDataDirTest {
protected:
    // The base class goes first because it sets dataDir, from which the picture directory's name
    // is made.
    void SetUp() override {
        SimDataDirTest::SetUp();
        // A sibling of the data directory, so the base class does not remove it and TearDown has
        // to. It is only cleared here, not created: the run must make it.
        shots = dataDir.parent_path() / (dataDir.filename().string() + "-shots");
        std::filesystem::remove_all(shots);
    }
    void TearDown() override {
        std::filesystem::remove_all(shots);
        SimDataDirTest::TearDown();
    }

    // The pictures' names, in the order they were taken.
    [[nodiscard]] std::vector<std::string> taken() const {
        std::vector<std::string> names;
        // The iterator's order is unspecified. Sorting by name restores the order taken because
        // the numbers are padded to four digits.
        for (const auto& entry : std::filesystem::directory_iterator(shots)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The labels (the names without their number and extension), in order.
    [[nodiscard]] std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // Drops the four digits and the hyphen in front and ".png" behind: "0003-StartLevel.png"
        // has 19 characters, and the 10 from position 5 are "StartLevel".
        for (const std::string& name : taken()) out.push_back(name.substr(5, name.size() - 5 - 4));
        return out;
    }

    std::filesystem::path shots;
};

}  // namespace

TEST(ScreenshotFileNameTest, NumbersAreFourDigitsAndLabelsStaySafeInAFileName) {
    EXPECT_EQ(sim::screenshotFileName(3, "StartLevel"), "0003-StartLevel.png");
    EXPECT_EQ(sim::screenshotFileName(12, "play-level5-t35"), "0012-play-level5-t35.png");
    // Dots, slashes and spaces each become one underscore, so a label cannot lead out of the
    // directory.
    EXPECT_EQ(sim::screenshotFileName(1, "../a b/c"), "0001-___a_b_c.png");
}

TEST_F(SimScreenshotTest, ALostLevelIsPicturedAtEveryWindowEveryFiveSecondsOfPlayAndInTheRewardedAd) {
    sim::SimOptions o = options(1);
    o.player = sim::Player::Idle;
    o.onLoss = sim::OnLoss::Continue;
    o.ads = sim::Ads::Fill;
    o.screenshotDir = shots;
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_EQ(report.levels.size(), 1u);

    const std::vector<std::string> names = taken();
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(std::stoi(names[i].substr(0, 4)), static_cast<int>(i) + 1) << "numbered without gaps: " << names[i];
        const PngSize size = pngSize(shots / names[i]);
        EXPECT_EQ(size.width, 540u) << names[i];
        EXPECT_EQ(size.height, 960u) << names[i];
    }

    // Every 5 s of play up to the loss, and nothing between the loss and its window.
    const int playShots = static_cast<int>(report.levels[0].seconds / 5.0 + 1e-6);
    // The count is cut down to whole steps: a loss at 17.3 s gives 3, for t5, t10 and t15. The
    // small addend keeps a time stored a hair under 15 s from giving 2. With zero the loop below
    // would check no picture of play.
    ASSERT_GT(playShots, 0);
    std::vector<std::string> expected = {"AdsRequest", "StartLevel"};
    for (int k = 1; k <= playShots; ++k) expected.push_back("play-level1-t" + std::to_string(5 * k));
    expected.push_back("LooseLevel");
    expected.push_back("ad-rewarded");
    EXPECT_EQ(labels(), expected) << "the run stops when play goes on after the reward";
}

TEST_F(SimScreenshotTest, TheBackKeyOpensTheExitDialogWhereTheRunStopsAndIsPictured) {
    sim::SimOptions o = options(1);
    o.player = sim::Player::Idle;
    o.ads = sim::Ads::Fill;
    o.pressBackAt = 12.0;
    o.screenshotDir = shots;
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    EXPECT_EQ(report.waitingAt, "ExitWindow");
    EXPECT_TRUE(report.levels.empty()) << "pressed in the middle of level 1";
    const std::vector<std::string> names = labels();
    // back() on an empty vector is undefined, so the test has to stop here if nothing was
    // pictured.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "ExitWindow");
}

TEST_F(SimScreenshotTest, ADirectoryThatCannotBeMadeFailsTheRunAndSaysWhere) {
    std::filesystem::create_directories(shots);
    // A regular file in the middle of the path makes creating the directory fail whatever the
    // user's permissions are. The temporary stream closes the file before the run starts.
    const std::filesystem::path file = shots / "taken";
    std::ofstream(file) << "a file, not a directory";
    sim::SimOptions o = options(0);
    o.screenshotDir = file / "shots";
    const sim::RunReport report = sim::runSimulation(o);
    EXPECT_FALSE(report.completed);
    EXPECT_NE(report.failure.find(o.screenshotDir.string()), std::string::npos) << report.failure;
}

TEST_F(SimScreenshotTest, EveryLandingThatLeavesTheLevelInPlayIsPicturedOnItsRoll) {
    sim::SimOptions o = options(1);
    o.screenshotDir = shots;
    const sim::RunReport report = sim::runSimulation(o);
    ASSERT_TRUE(report.completed) << report.failure;
    ASSERT_EQ(report.levels.size(), 1u);
    ASSERT_TRUE(report.levels[0].win);
    const std::vector<std::string> names = labels();
    std::vector<std::string> landings;
    // rfind with position 0 can only match at the start, which makes it a prefix test.
    for (const std::string& name : names)
        if (name.rfind("landing-", 0) == 0) landings.push_back(name);
    // The landing that wins the level rolls out behind its window: the window is pictured instead.
    std::vector<std::string> expected;
    // Stops one short of the landing count to leave out the winning one: 4 landings give
    // landing-level1-1 to landing-level1-3.
    for (int k = 1; k < report.levels[0].landings; ++k) expected.push_back("landing-level1-" + std::to_string(k));
    EXPECT_EQ(landings, expected);
    const auto window = std::find(names.begin(), names.end(), "AreaComplete");
    // Without the window the search below would cover an empty range and pass without having
    // looked at anything.
    ASSERT_NE(window, names.end());
    EXPECT_EQ(std::find_if(window, names.end(), [](const std::string& n) { return n.rfind("landing-", 0) == 0; }),
              names.end())
        << "no landing is pictured once the level is won";
}
