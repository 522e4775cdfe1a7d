#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sim/SimOptions.h"

using sim::OptionError;
using sim::SimOptions;

namespace {

sim::ParseResult parse(std::vector<std::string_view> args) {
    return sim::parseOptions(args);
}

}  // namespace

TEST(SimOptionsTest, NoArgumentsGiveTheDefaults) {
    const auto result = parse({});
    ASSERT_TRUE(std::holds_alternative<SimOptions>(result));
    const SimOptions& o = std::get<SimOptions>(result);
    EXPECT_TRUE(o.dataDir.empty());
    EXPECT_EQ(o.levels, 10);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.player, sim::Player::Autopilot);
    EXPECT_EQ(o.onLoss, sim::OnLoss::NoThanks);
    EXPECT_FALSE(o.json);
    EXPECT_FALSE(o.realTime);
}

TEST(SimOptionsTest, EveryOptionIsRead) {
    const auto result = parse({"--data-dir", "/tmp/x", "--levels", "0", "--seed", "4294967295", "--player", "idle",
                               "--on-loss", "continue", "--json", "--real-time"});
    ASSERT_TRUE(std::holds_alternative<SimOptions>(result)) << std::get<OptionError>(result).message;
    const SimOptions& o = std::get<SimOptions>(result);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.levels, 0);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.player, sim::Player::Idle);
    EXPECT_EQ(o.onLoss, sim::OnLoss::Continue);
    EXPECT_TRUE(o.json);
    EXPECT_TRUE(o.realTime);
}

TEST(SimOptionsTest, BadArgumentsAreRefusedWithAMessageNamingTheOption) {
    struct Case {
        std::vector<std::string_view> args;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {{"--levels"}, "--levels"},
        {{"--levels", "-1"}, "--levels"},
        {{"--levels", "3x"}, "'3x'"},
        {{"--levels", ""}, "--levels"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "abc"}, "--seed"},
        {{"--player", "robot"}, "'robot'"},
        {{"--on-loss", "retry"}, "'retry'"},
        {{"--on-loss"}, "--on-loss"},
        {{"--data-dir"}, "--data-dir"},
        {{"--fast"}, "'--fast'"},
        {{"levels", "3"}, "'levels'"},
    };
    for (const Case& c : cases) {
        const auto result = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<OptionError>(result)) << c.args.front();
        EXPECT_NE(std::get<OptionError>(result).message.find(c.mentions), std::string::npos)
            << std::get<OptionError>(result).message;
    }
}
