/*
 * Checks the user record's starting values, its level counter and the order of its start-up. The
 * switches and the new-user flag belong to each test and are handed over as pointers before init
 * or InitNewUser, which write through them. Delegates added to the signals record what they see at
 * the moment they are called, so both the values and their order can be checked.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/data/UserData.h"

namespace {

struct RecordingSwitches : ISoundSwitches {
    std::vector<std::string> calls;
    void setPlayMusic(bool on) override { calls.push_back(std::string("music ") + (on ? "on" : "off")); }
    void setPlaySound(bool on) override { calls.push_back(std::string("sound ") + (on ? "on" : "off")); }
};

TEST(UserDataTest, StartsAsTheTableSays) {
    UserData user;
    EXPECT_EQ(user.level, 1);
    // An assertion that stops the test, since the three pointers are followed below.
    ASSERT_TRUE(user.options && user.reffererInfo && user.levelsSave);
    EXPECT_TRUE(user.options->isPlaySound);
    EXPECT_TRUE(user.options->isPlayMusick);
    EXPECT_EQ(*user.reffererInfo, ReffererInfo{});
    EXPECT_TRUE(user.levelsSave->empty());
}

TEST(UserDataTest, NextLevelRaisesOnChangeLevelWithTheNewValueInPlace) {
    UserData user;
    user.level = 10;
    std::vector<int> seen;
    user.OnChangeLevel.add(Delegate<>::fromCallable(&seen, [&] { seen.push_back(user.level); }));
    user.nextLevel();
    EXPECT_EQ(user.level, 11);
    EXPECT_EQ(seen, std::vector<int>{11});
}

TEST(UserDataTest, TheLevelStopsAtTheLargest32BitValue) {
    UserData user;
    user.level = std::numeric_limits<std::int32_t>::max();
    user.nextLevel();
    EXPECT_EQ(user.level, std::numeric_limits<std::int32_t>::max());
}

TEST(UserDataTest, InitAppliesTheSavedOptionsToTheSoundSwitchesThenSignals) {
    UserData user;
    // Differs from the default, so "music off" can come only from the saved options.
    user.options->isPlayMusick = false;
    RecordingSwitches switches;
    user.setSoundSwitches(&switches);
    std::vector<std::string> order;
    // Copies the calls made so far: a signal raised before the switches were set would leave this
    // list empty.
    user.OnInit().add(Delegate<>::fromCallable(&order, [&] { order = switches.calls; }));

    user.init();
    EXPECT_EQ(switches.calls, (std::vector<std::string>{"music off", "sound on"}));
    EXPECT_EQ(order, switches.calls) << "OnInit must come after the switches were set";
}

TEST(UserDataTest, InitNewUserResetsTheLevelAndMarksTheHubsFlag) {
    UserData user;
    bool isNewUser = false;
    user.setNewUserFlag(&isNewUser);
    user.level = 4;
    user.InitNewUser();
    EXPECT_EQ(user.level, 1);
    EXPECT_TRUE(isNewUser);
}

}  // namespace
