/*
 * Checks how a referrer query string is split into decoded name and value pairs, one table row per
 * rule.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "game/analytics/ReffererInfo.h"

namespace {

using Pairs = std::vector<ReffererInfo::QueryPair>;

struct QueryCase {
    const char* text;
    Pairs expected;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ReffererInfoQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ReffererInfoQueryTest, Decodes) {
    EXPECT_EQ(ReffererInfo::parseQuery(GetParam().text), GetParam().expected);
}

// Splitting comes before decoding, so "b%3D=%26" gives the name "b=" with the value "&". Repeated
// names join at their first place ("1,3"), only the first "=" separates, empty parts are dropped,
// and incomplete escapes stay as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReffererInfoQueryTest,
    ::testing::Values(QueryCase{"src=offerwall&player_id=P1", {{"src", "offerwall"}, {"player_id", "P1"}}},
                      QueryCase{"a=x%20y+z&b%3D=%26", {{"a", "x y z"}, {"b=", "&"}}},
                      QueryCase{"k=1&j=2&k=3", {{"k", "1,3"}, {"j", "2"}}},
                      QueryCase{"flag&&v=", {{"flag", ""}, {"v", ""}}}, QueryCase{"a=b=c", {{"a", "b=c"}}},
                      QueryCase{"bad=%zz%4&end=%", {{"bad", "%zz%4"}, {"end", "%"}}},
                      QueryCase{"utm_source=google-play&utm_medium=organic",
                                {{"utm_source", "google-play"}, {"utm_medium", "organic"}}},
                      QueryCase{"", {}}));

}  // namespace
