// The saved form of the profile: member names and order, the two forms of the level map, and what a
// text with members missing reads back as.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game/data/UserData.h"
#include "game/data/UserProfileCordova.h"

namespace {

using ordered = nlohmann::ordered_json;

// What the profile store writes for a player who has just been set up.
UserProfileCordova newPlayerRecord() {
    UserData user;
    user.InitNewUser();
    // The stage is not copied, so the record keeps the 0 its constructor gives, and that is the
    // value the written form shows.
    UserProfileCordova p;
    p.level = user.level;
    p.options = user.options;
    p.levelsSave = user.levelsSave;
    p.reffererInfo = user.reffererInfo;
    return p;
}

// Parses and converts in one step; a member of the wrong type surfaces as an exception from get(),
// which the rejection tests rely on.
UserProfileCordova read(const std::string& text) {
    return ordered::parse(text).get<UserProfileCordova>();
}

TEST(ProfileRecordTest, NewPlayerIsWrittenWithEveryMemberInDeclaredOrder) {
    // ordered_json keeps members in the order they were added, whereas plain json would sort them
    // by name and hide a change of order. Unset texts are written as null, and the empty level map
    // as {}, not [].
    EXPECT_EQ(ordered(newPlayerRecord()).dump(),
              R"({"level":1,"stage":0,"levelsSave":{},"options":{"isPlaySound":true,"isPlayMusick":true},)"
              R"("reffererInfo":{"src":null,"player_id":null,"query":null,"offerInform":[],"analyticsParametrs":[]}})");
}

TEST(ProfileRecordTest, FilledAttributionRecordIsWrittenInDeclaredOrder) {
    ReffererInfo r;
    r.src = "offerwall";
    r.player_id = "P7";
    r.query = "src=offerwall&player_id=P7";
    r.offerInform = {{1, "complete"}, {2, "create"}};
    // The written name differs from the constant: TotalInterstitialAdsShown is stored as
    // "TotalInterAdsShown", so saved records depend on that spelling.
    r.analyticsParametrs = {{AnalyticsParametr::TotalInterstitialAdsShown, 3}};
    EXPECT_EQ(ordered(r).dump(), R"({"src":"offerwall","player_id":"P7","query":"src=offerwall&player_id=P7",)"
                                 R"("offerInform":[{"id":1,"status":"complete"},{"id":2,"status":"create"}],)"
                                 R"("analyticsParametrs":[{"name":"TotalInterAdsShown","count":3}]})");
    EXPECT_EQ(ordered(r).get<ReffererInfo>(), r);
}

TEST(ProfileRecordTest, LevelMapWithEntriesIsAnArrayOfKeyValueObjects) {
    UserProfileCordova p = newPlayerRecord();
    // Level 3 goes in before level 1, yet the array below lists key 1 first: the output follows
    // the map's key order, not the order of insertion.
    LevelSave won(3);
    won.win = true;
    (*p.levelsSave)[3] = {won};
    (*p.levelsSave)[1] = {LevelSave(1)};

    const ordered j = p;
    EXPECT_EQ(j["levelsSave"].dump(), R"([{"Key":1,"Value":[{"id":1,"show":false,"win":false}]},)"
                                      R"({"Key":3,"Value":[{"id":3,"show":false,"win":true}]}])");
    // Compares the maps behind the pointers, since reading builds a new map.
    EXPECT_EQ(*j.get<UserProfileCordova>().levelsSave, *p.levelsSave);
}

TEST(ProfileRecordTest, LevelMapReadsBothFormsAndTheEmptyObject) {
    EXPECT_TRUE(read(R"({"levelsSave":{}})").levelsSave->empty());
    EXPECT_TRUE(read(R"({"levelsSave":[]})").levelsSave->empty());
    // In the object form the level number is a member name, so the text "4" has to become the
    // integer key 4.
    const auto keyed = read(R"({"levelsSave":{"4":[{"id":4,"show":true}]}})");
    ASSERT_EQ(keyed.levelsSave->count(4), 1u);
    EXPECT_TRUE(keyed.levelsSave->at(4).at(0).show);
    // The entry has no "win" member, which therefore reads as false.
    EXPECT_FALSE(keyed.levelsSave->at(4).at(0).win);
    // A member name that is not a number is an error and is not skipped.
    EXPECT_THROW(read(R"({"levelsSave":{"four":[]}})"), std::exception);
    EXPECT_THROW(read(R"({"levelsSave":7})"), std::exception);
}

TEST(ProfileRecordTest, RoundTripKeepsStageZeroAndTheEmptyLevelMap) {
    const UserProfileCordova back = ordered(newPlayerRecord()).get<UserProfileCordova>();
    EXPECT_EQ(back.level, 1);
    // Zero is written out and read back like any other value; it is not treated as absent.
    EXPECT_EQ(back.stage, 0);
    ASSERT_TRUE(back.levelsSave);
    EXPECT_TRUE(back.levelsSave->empty());
    // Fatal, because both pointers are dereferenced next.
    ASSERT_TRUE(back.options && back.reffererInfo);
    EXPECT_EQ(*back.options, OptionsGame{});
    EXPECT_EQ(*back.reffererInfo, ReffererInfo{});
}

TEST(ProfileRecordTest, MissingMembersKeepTheConstructorsValues) {
    // Absent members differ in outcome: the level map is still created, empty, while options and
    // attribution stay null.
    const UserProfileCordova empty = read("{}");
    EXPECT_EQ(empty.level, 0);
    EXPECT_EQ(empty.stage, 0);
    ASSERT_TRUE(empty.levelsSave);
    EXPECT_TRUE(empty.levelsSave->empty());
    EXPECT_EQ(empty.options, nullptr);  // the store takes this for a damaged profile
    EXPECT_EQ(empty.reffererInfo, nullptr);

    const UserProfileCordova partial =
        read(R"({"level":6,"options":{"isPlayMusick":false},"reffererInfo":{"src":"store"}})");
    EXPECT_EQ(partial.level, 6);
    // Once the options object is present, a member missing inside it takes its own default, which
    // is true for the sound.
    EXPECT_TRUE(partial.options->isPlaySound);
    EXPECT_FALSE(partial.options->isPlayMusick);
    EXPECT_EQ(partial.reffererInfo->src, "store");
    EXPECT_EQ(partial.reffererInfo->player_id, std::nullopt);
    EXPECT_TRUE(partial.reffererInfo->offerInform.empty());

    const auto offer = ordered::parse(R"({"id":2})").get<OfferInformation>();
    // A missing status becomes an empty text, and a missing count below becomes 0.
    EXPECT_EQ(offer, OfferInformation(2, ""));
    const auto counter = ordered::parse(R"({"name":"TotalLevelWon"})").get<AnalyticsParametr>();
    EXPECT_EQ(counter, AnalyticsParametr("TotalLevelWon", 0));
}

TEST(ProfileRecordTest, NullRecordsReadAsNoneAndWrongTypesAreRejected) {
    // An explicit null for these two records gives the same result as leaving the member out.
    const UserProfileCordova nulls = read(R"({"level":2,"options":null,"reffererInfo":null})");
    EXPECT_EQ(nulls.options, nullptr);
    EXPECT_EQ(nulls.reffererInfo, nullptr);
    EXPECT_THROW(read(R"({"level":"two"})"), std::exception);
    EXPECT_THROW(read(R"([1,2])"), std::exception);
}

}  // namespace
