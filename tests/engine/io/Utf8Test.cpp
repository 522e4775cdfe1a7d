/*
 * Runs a table of byte strings through the UTF-8 repair and validity functions. Each row pairs a
 * text with its expected repair, and one parameterised body checks the repair, the validity
 * verdict and that the repaired text is itself valid. Rows whose two strings match are thereby the
 * valid ones.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/io/Utf8.h"

namespace {

// A macro rather than a constant, so that it joins neighbouring string literals at compile time.
#define U_FFFD "\xEF\xBF\xBD"

struct Utf8Case {
    const char* name;
    std::string text;
    std::string repaired;
};

// GoogleTest picks this up by argument type, so failures show the case name instead of raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, RepairsEachIllFormedSequenceAndKeepsTheRest) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(engine::utf8::repaired(c.text), c.repaired);
    // Validity needs no field of its own: a text is valid exactly when repair leaves it unchanged.
    EXPECT_EQ(engine::utf8::isValid(c.text), c.text == c.repaired);
    EXPECT_TRUE(engine::utf8::isValid(engine::utf8::repaired(c.text)));
}

// A truncated but so far valid prefix becomes one mark (E2 82 gives one), while bytes that can't
// begin or continue a character get one each (ED A0 80 gives three). The split literal before "a"
// stops the hex escape from swallowing it; the explicit length 3 keeps the text after the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Test,
    ::testing::Values(Utf8Case{"Empty", "", ""}, Utf8Case{"Ascii", "src=offerwall", "src=offerwall"},
                      Utf8Case{"Latin1", "Ren\xE9", "Ren" U_FFFD}, Utf8Case{"Utf16Mark", "\xFF\xFE", U_FFFD U_FFFD},
                      Utf8Case{"LoneContinuations", "\x80\xBF", U_FFFD U_FFFD},
                      Utf8Case{"OverlongTwoBytes", "\xC0\xAF\xC1\xBF", U_FFFD U_FFFD U_FFFD U_FFFD},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x9F\xBF", U_FFFD U_FFFD U_FFFD},
                      Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", U_FFFD U_FFFD U_FFFD U_FFFD},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", U_FFFD U_FFFD U_FFFD},
                      Utf8Case{"AboveU10FFFF", "\xF4\x90\x80\x80", U_FFFD U_FFFD U_FFFD U_FFFD},
                      Utf8Case{"LeadsThatNeverStartACharacter", "\xF5\xF8\xFE", U_FFFD U_FFFD U_FFFD},
                      Utf8Case{"TruncatedThreeBytesAtTheEnd", "a\xE2\x82", "a" U_FFFD},
                      Utf8Case{"TruncatedFourBytesBeforeAscii",
                               "\xF0\x9F\x98"
                               "a",
                               U_FFFD "a"},
                      Utf8Case{"TruncatedBeforeANewLead", "\xE2\x82\xC3\xA9", U_FFFD "\xC3\xA9"},
                      Utf8Case{"EveryLengthValid",
                               "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF"
                               "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                               "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF"
                               "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
                      Utf8Case{"NulIsText", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const ::testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

#undef U_FFFD

}  // namespace
