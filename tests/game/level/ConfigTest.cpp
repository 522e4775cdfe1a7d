// Config: the ad units at start-up and the level definitions on request.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "game/ads/AdTestSupport.h"
#include "game/level/Config.h"

namespace {

// An empty expected value means that loadLevel must refuse the fixture.
struct LevelCase {
    int id;
    std::optional<RootLevel> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LevelCase. It makes a failure name the level rather than dump bytes.
void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "Level" << c.id;
}

class ConfigLevels : public ::testing::TestWithParam<LevelCase> {
protected:
    engine::Resources resources{KESTREL_TESTDATA_DIR};
};

// Captures the number by value, since the returned callable outlives this call.
Config::LevelSource levelIs(int level) {
    return [level] { return level; };
}

}  // namespace

TEST_P(ConfigLevels, LoadsTheFixture) {
    engine::log::setConsoleEnabled(false);
    // The source says level 1 throughout while the parameter varies, so the definition must follow
    // loadLevel's argument and not the current level.
    Config config(resources, levelIs(1));
    EXPECT_EQ(config.loadLevel(GetParam().id), GetParam().expected);
}

// The first number of RootLevel is the level named in the text. A side out of range is merely
// dropped, whereas a missing or mistyped field refuses the whole definition.
INSTANTIATE_TEST_SUITE_P(Fixtures, ConfigLevels,
                         ::testing::Values(LevelCase{1, RootLevel{1, 5, 3, 6, {1, 3}}},
                                           LevelCase{2, RootLevel{2, 6, 4, 5, {}}},  // no direction: every side
                                           LevelCase{3, std::nullopt},               // no count_complete, no time_spawn
                                           LevelCase{4, RootLevel{0, 8, 6, 4, {2, 4}}},  // sides outside 1..4 left out
                                           LevelCase{5, std::nullopt},                   // a number given as text
                                           LevelCase{6, std::nullopt},                   // not JSON
                                           LevelCase{7, std::nullopt},                   // not an object
                                           LevelCase{8, RootLevel{0, 9, 9, 3, {2}}},     // byte-order mark
                                           LevelCase{9, std::nullopt},                   // direction not a list
                                           LevelCase{10, RootLevel{10, 12, 10, 3, {1, 2, 3, 4}}},
                                           LevelCase{11, std::nullopt}));  // no such level

TEST(Config, CheckLevelFollowsTheProfilesLevel) {
    engine::Resources resources(KESTREL_TESTDATA_DIR);
    int level = 10;
    // Captured by reference, so the assignment below changes what Config sees. checkLevel must ask
    // the source at each call; a level remembered from construction would still give true for 11.
    Config config(resources, [&level] { return level; });
    EXPECT_TRUE(config.checkLevel());
    level = 11;
    EXPECT_FALSE(config.checkLevel());
}

// Guards against caching: the text changes from 5 to 6 between two loads through the same Config,
// and the second load must return 6.
TEST(Config, EachLoadReadsTheTextAgain) {
    std::map<std::string, std::string> texts{
        {"config/Levels/Level1", R"({"count_start": 5, "count_complete": 3, "time_spawn": 4})"}};
    Config config(
        [&](std::string_view path) -> std::optional<std::string> {
            // The map is keyed by std::string and has no lookup by string_view, hence the
            // conversion.
            auto it = texts.find(std::string(path));
            return it == texts.end() ? std::nullopt : std::optional(it->second);
        },
        levelIs(1));
    EXPECT_EQ(config.loadLevel(1)->count_start, 5);
    texts["config/Levels/Level1"] = R"({"count_start": 6, "count_complete": 3, "time_spawn": 4})";
    EXPECT_EQ(config.loadLevel(1)->count_start, 6);
}

namespace {

// A level text and what comes of it: the definition, or none with the field and value named.
struct NumbersCase {
    const char* text;
    std::optional<RootLevel> expected;
    // The defaults let accepted cases leave out field and value, which are read for refused ones
    // only.
    const char* field = "";
    const char* value = "";
};

void PrintTo(const NumbersCase& c, std::ostream* os) {
    *os << c.text;
}

class ConfigNumbers : public ::testing::TestWithParam<NumbersCase> {};

}  // namespace

TEST_P(ConfigNumbers, ImpossibleNumbersAreABadDefinitionNamingLevelFieldAndValue) {
    engine::log::setConsoleEnabled(false);
    const NumbersCase c = GetParam();
    Config config(
        [&](std::string_view path) -> std::optional<std::string> {
            // Answers for level 3 alone, so a request for another path would come back as a
            // missing level.
            return path == "config/Levels/Level3" ? std::optional<std::string>(c.text) : std::nullopt;
        },
        levelIs(3));
    // Capturing starts just before the load, so the first line collected for a refused text comes
    // from that load, ahead of anything checkLevel adds.
    engine::ScopedLogCapture capture;
    EXPECT_EQ(config.loadLevel(3), c.expected);
    // Both calls must agree: a definition that cannot be loaded does not count as an existing
    // level.
    EXPECT_EQ(config.checkLevel(), c.expected.has_value());
    if (c.expected) {
        // The message after << is evaluated only on failure, when there is at least one line, so
        // front() is not reached on an empty list.
        EXPECT_TRUE(capture->lines().empty()) << capture->lines().front();
        return;
    }
    // Kept in a local because the reference to its first line is used until the end of the test.
    const std::vector<std::string> lines = capture->lines();
    ASSERT_FALSE(lines.empty());
    const std::string& line = lines.front();
    EXPECT_NE(line.find("level 3"), std::string::npos) << line;
    // Looks for text such as "count_complete" is 9. A value given as text keeps its own quotes, as
    // in "count_start" is "5", and an absent one reads as missing.
    EXPECT_NE(line.find(std::string("\"") + c.field + "\" is " + c.value), std::string::npos) << line;
}

// All three numbers must be whole and at least 1, and count_complete may equal count_start but not
// exceed it: 1 of 1 passes, 9 of 5 is refused. With both at 0, count_start is the one named. Cut
// to 32 bits, 4294967301 would turn into 5 and 4294967297 into 1, both plausible, so the range has
// to be checked on the wide value. The level field may be left out and then reads 0, but a value
// out of range still refuses the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConfigNumbers,
    ::testing::Values(
        // At the 32-bit limits: the allowance of crashes is still a plain count.
        NumbersCase{R"({"count_start": 2147483647, "count_complete": 1, "time_spawn": 1})",
                    RootLevel{0, 2147483647, 1, 1, {}}},
        NumbersCase{R"({"count_start": 2147483647, "count_complete": 2147483647, "time_spawn": 2147483647})",
                    RootLevel{0, 2147483647, 2147483647, 2147483647, {}}},
        NumbersCase{R"({"count_start": 1, "count_complete": 1, "time_spawn": 1})", RootLevel{0, 1, 1, 1, {}}},
        NumbersCase{R"({"count_start": -2147483648, "count_complete": 1, "time_spawn": 5})", std::nullopt,
                    "count_start", "-2147483648"},
        NumbersCase{R"({"count_start": 5, "count_complete": 9, "time_spawn": 5})", std::nullopt, "count_complete", "9"},
        NumbersCase{R"({"count_start": 0, "count_complete": 0, "time_spawn": 5})", std::nullopt, "count_start", "0"},
        NumbersCase{R"({"count_start": -3, "count_complete": 1, "time_spawn": 5})", std::nullopt, "count_start", "-3"},
        NumbersCase{R"({"count_start": 5, "count_complete": 0, "time_spawn": 5})", std::nullopt, "count_complete", "0"},
        NumbersCase{R"({"count_start": 5, "count_complete": -1, "time_spawn": 5})", std::nullopt, "count_complete",
                    "-1"},
        NumbersCase{R"({"count_start": 5, "count_complete": 3})", std::nullopt, "time_spawn", "missing"},
        NumbersCase{R"({"count_start": 5, "count_complete": 3, "time_spawn": 0})", std::nullopt, "time_spawn", "0"},
        NumbersCase{R"({"count_start": 5, "count_complete": 3, "time_spawn": -4})", std::nullopt, "time_spawn", "-4"},
        NumbersCase{R"({"count_start": "5", "count_complete": 3, "time_spawn": 4})", std::nullopt, "count_start",
                    "\"5\""},
        NumbersCase{R"({"count_start": 5, "count_complete": 2.5, "time_spawn": 4})", std::nullopt, "count_complete",
                    "2.5"},
        NumbersCase{R"({"count_start": 5, "count_complete": 3, "time_spawn": 0.5})", std::nullopt, "time_spawn", "0.5"},
        // Past the 32-bit range: read as it stands this would wrap to a small count.
        NumbersCase{R"({"count_start": 4294967301, "count_complete": 3, "time_spawn": 4})", std::nullopt, "count_start",
                    "4294967301"},
        NumbersCase{R"({"count_start": 5, "count_complete": 3, "time_spawn": 4294967297})", std::nullopt, "time_spawn",
                    "4294967297"},
        NumbersCase{R"({"level": 1000000000000, "count_start": 5, "count_complete": 3, "time_spawn": 4})", std::nullopt,
                    "level", "1000000000000"}));

TEST(Config, InitReadsTheAdUnitsAndSignalsAtOnceEvenWithoutThem) {
    engine::log::setConsoleEnabled(false);
    engine::Resources packaged(KESTREL_RESOURCE_DIR);
    Config withUnits(packaged, levelIs(1));
    int signals = 0;
    // The listener has to be in place before init, because the signal is sent during that call.
    withUnits.OnInit().add(Delegate<>::fromCallable(&signals, [&] { ++signals; }));
    withUnits.init();
    EXPECT_EQ(signals, 1);
    ASSERT_TRUE(withUnits.adUnits);
    // Walks over pointers to avoid copying the strings; AppId is not among the units checked.
    for (const std::string* unit :
         {&withUnits.adUnits->AdUnitReward, &withUnits.adUnits->AdUnitAppOpen, &withUnits.adUnits->AdUnitBanner,
          &withUnits.adUnits->AdUnitInter, &withUnits.adUnits->AdUnitNative})
        EXPECT_FALSE(unit->empty());

    Config without([](std::string_view) { return std::optional<std::string>(); }, levelIs(1));
    without.OnInit().add(Delegate<>::fromCallable(&signals, [&] { ++signals; }));
    without.init();
    // The counter is shared by both configs, so 2 means one signal from each.
    EXPECT_EQ(signals, 2);
    EXPECT_FALSE(without.adUnits);
}

TEST(AdUnits, UnknownKeysAreIgnoredAndMissingOrNonTextUnitsStayEmpty) {
    engine::log::setConsoleEnabled(false);
    engine::Resources resources(KESTREL_TESTDATA_DIR);
    Config config(resources, levelIs(1));
    const std::optional<AdUnits> units = config.LoadAdUnits();
    ASSERT_TRUE(units);
    AdUnits expected;
    expected.AppId = "a";
    expected.AdUnitReward = "r";
    // Comparing whole records also proves that the fields not set here stayed empty.
    EXPECT_EQ(*units, expected);
}

TEST(AdUnits, SaveWritesTheIndentedRecordInFieldOrder) {
    ad_test::Scratch scratch;
    // Each value hints at its own field. The asset has native third and open last while the record
    // writes them the other way round, so copying by position would show in the text.
    GoogleMobileAdUnit asset{"app", "reward", "native", "banner", "inter", "open"};
    AdUnits units;
    units.setConfig(&asset);
    // A null asset must leave the values set before untouched.
    units.setConfig(nullptr);
    ASSERT_TRUE(units.Save(scratch.path()));
    std::ifstream in(scratch.path() / "resources/config/adunits.json");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(
        text,
        "{\n    \"AppId\": \"app\",\n    \"AdUnitReward\": \"reward\",\n    \"AdUnitAppOpen\": \"open\",\n"
        "    \"AdUnitBanner\": \"banner\",\n    \"AdUnitInter\": \"inter\",\n    \"AdUnitNative\": \"native\"\n}");
    // Reading the text back must restore the record, which ties the names written to the names
    // read.
    EXPECT_EQ(AdUnits::fromJson(nlohmann::json::parse(text)), units);
}
