/*
 * Exercises loading, lookup and switching of text tables. The fixture reads its tables from the
 * test data directory through engine::Resources, while the start-up cases hand the manager a
 * lambda that returns the table text itself. In these tests init() comes first, because it loads
 * the English table that later lookups and switches start from. setLocalization() then either
 * replaces that table or throws and leaves it as it was. Log captures check how many lines a
 * failed lookup or a failed start-up writes.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "game/data/LocalizationManager.h"

namespace {

// Fixture tables: English (placeholders), German (valid), France (empty file), Nederland (broken JSON),
// Russian (a number where a text belongs), Array (a JSON array instead of an object).
class LocalizationManagerTest : public ::testing::Test {
protected:
    // The console stays quiet during a test; GoogleTest runs TearDown even after a fatal
    // assertion, so output is switched on again either way.
    void SetUp() override { engine::log::setConsoleEnabled(false); }
    void TearDown() override { engine::log::setConsoleEnabled(true); }

    // Declared before the manager that is built from it: members are constructed in this order and
    // destroyed in reverse, so the resources outlive the manager.
    engine::Resources resources{KESTREL_TESTDATA_DIR "/profile"};
    LocalizationManager manager{resources};
};

TEST_F(LocalizationManagerTest, InitLoadsEnglishAndSignalsOnce) {
    int signals = 0;
    // Added before init(), because the signal to be counted is raised during that call.
    manager.OnInit().add(Delegate<>::fromCallable(&signals, [&] { ++signals; }));
    manager.init();
    EXPECT_EQ(manager.currentLanguage, "English");
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(manager.getText("greeting"), "Hello");
}

TEST_F(LocalizationManagerTest, ReplacesEveryPlaceholderAndLeavesOtherTextsAlone) {
    manager.init();
    // The table text is "{1} and {1} again", so the one argument has to fill both places.
    EXPECT_EQ(manager.getText("double", "7"), "7 and 7 again");
    // An empty argument still counts as an argument: both placeholders vanish and the spaces
    // around them stay.
    EXPECT_EQ(manager.getText("double", ""), " and  again");
    // Inserted text is not scanned again. A replacement that kept searching from the start would
    // find its own output here and not end.
    EXPECT_EQ(manager.getText("double", "{1}"), "{1} and {1} again");
    EXPECT_EQ(manager.getText("plain", "7"), "No placeholder");
    // Without an argument the text comes back raw, placeholders included.
    EXPECT_EQ(manager.getText("double"), "{1} and {1} again");
}

TEST_F(LocalizationManagerTest, MissingIdentifierLogsAndGivesNone) {
    manager.init();
    engine::ScopedLogCapture capture;
    EXPECT_EQ(manager.getText("GREETING"), std::nullopt) << "identifiers are case-sensitive";
    // The overload with an argument reports a missing identifier in the same way as the plain one.
    EXPECT_EQ(manager.getText("level", "3"), std::nullopt);
    EXPECT_EQ(capture->count("Localization Error!: GREETING does not have an associated string!"), 1);
    EXPECT_EQ(capture->count("Localization Error!: level does not have an associated string!"), 1);
    // The same lookup with the exact spelling succeeds, so the failures above come from the case
    // of the letters alone.
    EXPECT_EQ(manager.getText("Level", "3"), "Level 3");
}

TEST_F(LocalizationManagerTest, SwitchesToAnotherLanguage) {
    manager.init();
    manager.setLocalization(LocalizationManager::LOCAL_GERMAN);
    EXPECT_EQ(manager.currentLanguage, "German");
    EXPECT_EQ(manager.getText("greeting"), "Hallo");
    // "plain" is in the English table but not in the German one; its absence shows that a switch
    // replaces the table and does not merge the two.
    EXPECT_FALSE(manager.texts.contains("plain"));
}

struct BadTable {
    const char* language;
    const char* message;  // empty: any error of the JSON codec
};

void PrintTo(const BadTable& t, std::ostream* os) {
    *os << t.language;
}

class LocalizationBadTableTest : public LocalizationManagerTest, public ::testing::WithParamInterface<BadTable> {};

TEST_P(LocalizationBadTableTest, RaisesAndKeepsTheTableLoadedBefore) {
    manager.init();
    // A copy of the contents, so the comparison at the end still has the old table even if the
    // failed switch altered the live one.
    const std::map<std::string, std::string, std::less<>> before = manager.texts;
    const std::string language = GetParam().language;
    try {
        manager.setLocalization(language);
        // FAIL() returns from the test, so the checks after the try block run only when an error
        // was raised.
        FAIL() << "no error for " << language;
    } catch (const nlohmann::json::exception&) {
        // A codec error is accepted only by cases with an empty message, and the handler below
        // fails for exactly those cases, so neither kind of error can pass for the other.
        EXPECT_STREQ(GetParam().message, "") << "expected the missing-resource error, got a codec error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), std::string(GetParam().message));
    }
    // Name and table must stay in step: a failed switch may change neither of them.
    EXPECT_EQ(manager.currentLanguage, "English");
    EXPECT_EQ(manager.texts, before);
}

// A table that is absent and one that is present but empty give the same message; the other three
// exist but fail in the JSON codec.
INSTANTIATE_TEST_SUITE_P(
    Tables, LocalizationBadTableTest,
    ::testing::Values(BadTable{"Klingon", "Localization Error!: Klingon does not have a .txt resource!"},
                      BadTable{"France", "Localization Error!: France does not have a .txt resource!"},
                      BadTable{"Nederland", ""}, BadTable{"Russian", ""}, BadTable{"Array", ""}));

// A missing or unreadable English table does not stop the start-up: one error line, the signal, and
// every text shows its identifier.
struct EnglishCase {
    const char* name;
    // No value means the resource is absent; an empty string means it is there but holds nothing.
    std::optional<std::string> text;
};

void PrintTo(const EnglishCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalizationInitTest : public ::testing::TestWithParam<EnglishCase> {};

TEST_P(LocalizationInitTest, WithoutAnEnglishTableTheIdentifiersAreShownAndOnInitComes) {
    engine::log::setConsoleEnabled(false);
    const std::optional<std::string> text = GetParam().text;
    // The lambda refers to the local text, which is declared before the manager and so is
    // destroyed after it.
    LocalizationManager manager([&](std::string_view) { return text; });
    int signals = 0;
    manager.OnInit().add(Delegate<>::fromCallable(&signals, [&] { ++signals; }));
    engine::ScopedLogCapture capture;
    EXPECT_NO_THROW(manager.init());
    EXPECT_EQ(signals, 1);
    // Fatal, because front() below needs an entry to exist.
    ASSERT_EQ(capture->entries().size(), 1u);
    EXPECT_EQ(capture->entries().front().level, engine::LogLevel::Error);
    EXPECT_NE(capture->entries().front().line.find("English"), std::string::npos) << capture->entries().front().line;
    // Here the identifier itself comes back, unlike a lookup in a loaded table, where an unknown
    // identifier gives none.
    EXPECT_EQ(manager.getText("loose_level_no_thanks"), "loose_level_no_thanks");
    // The argument has no effect, as an identifier holds no placeholder to fill.
    EXPECT_EQ(manager.getText("start_level_title", "4"), "start_level_title");
    EXPECT_EQ(capture->entries().size(), 1u) << "a lookup adds no line of its own";
    engine::log::setConsoleEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(Tables, LocalizationInitTest,
                         ::testing::Values(EnglishCase{"Missing", std::nullopt}, EnglishCase{"Empty", ""},
                                           EnglishCase{"NotJson", R"({"greeting": "Hel)"},
                                           EnglishCase{"NotTexts", R"({"greeting": 7})"},
                                           EnglishCase{"NotAnObject", R"(["greeting"])"}),
                         [](const ::testing::TestParamInfo<EnglishCase>& param) {
                             // GoogleTest appends this name to the test's name, so case names must
                             // be unique and made of letters and digits.
                             return std::string(param.param.name);
                         });

// The packaged English table: every window text the game shows has an identifier.
TEST(LocalizationPackagedTableTest, EnglishTableHoldsTheWindowTexts) {
    // Runs on the real resource directory, so renaming an identifier in the packaged table also
    // means changing the list below.
    engine::Resources resources{KESTREL_RESOURCE_DIR};
    LocalizationManager manager{resources};
    manager.init();
    EXPECT_EQ(manager.getText("start_level_title", "4"), "Level 4");
    EXPECT_EQ(manager.getText("level_not_loaded_text", "4"), "Level 4 could not be loaded.");
    for (const char* id : {"start_level_play",
                           "area_complete_title",
                           "loose_level_title",
                           "loose_level_continue_ad",
                           "loose_level_no_thanks",
                           "no_more_levels_title",
                           "no_more_levels_other_game",
                           "exit_question",
                           "exit_yes",
                           "exit_no",
                           "ads_request_question",
                           "ads_request_ok",
                           "ads_request_no",
                           "offer_more_levels_title",
                           "offer_no_more_levels_title",
                           "loader_text",
                           "AD ERROR SHOW",
                           "top_panel_level",
                           "level_not_loaded_title",
                           "level_not_loaded_next"}) {
        const auto text = manager.getText(id);
        // Fatal, because the next line dereferences the optional; the loop therefore stops at the
        // first missing identifier.
        ASSERT_TRUE(text) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
}

}  // namespace
