// What the player did reaches the device before the game can end: the attribution as soon as the referrer
// is read, and everything counted in memory when the player leaves through the exit dialog.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/io/Log.h"
#include "game/analytics/AnalyticsParametr.h"
#include "game/analytics/ReffererInfo.h"
#include "game/core/GameManager.h"
#include "game/core/GamePlatform.h"
#include "game/data/SaveState.h"
#include "game/data/UserData.h"
#include "game/data/UserProfileCordova.h"
#include "game/ui/BaseWindow.h"
#include "scenarios/startup/StartupHarness.h"

using platform::ScriptedInstallReferrer;
using startup_test::Startup;

namespace {

// The profile as the next start would find it.
std::optional<UserProfileCordova> savedProfile(const std::filesystem::path& dataDir) {
    // Uses a SaveState of its own on the same folder, so that the result does not come from the
    // profile the running hub holds in memory.
    return SaveState(dataDir).Load<UserProfileCordova>("UserData", true);
}

// Returns -1 when the profile has no referrer record, 0 when the record has no counter of that
// name, and otherwise the stored count. A missing record therefore cannot be mistaken for a
// counter that was never raised.
std::int32_t savedCount(const UserProfileCordova& profile, const std::string& name) {
    if (!profile.reffererInfo) return -1;
    for (const AnalyticsParametr& p : profile.reffererInfo->analyticsParametrs)
        if (p.name == name) return p.count;
    return 0;
}

}  // namespace

// Plays two starts on one data folder. The first is destroyed at the end of its block, before the
// second opens the folder, so all that passes between them is what was saved.
TEST(ProfileSaveScenario, APlayerWhoQuitsBeforeTheFirstWinIsStillAttributedAtTheNextStart) {
    const auto dir = startup_test::freshDataDir();
    {
        Startup first(dir);
        // The answer is scripted before the scene loads, because the referrer is read during the
        // start-up that loading sets off.
        first.referrer->setResult(ScriptedInstallReferrer::referrer("src=offerwall&player_id=P1"),
                                  ScriptedInstallReferrer::Answer::Immediately);
        ASSERT_TRUE(first.engine.loadSceneNow("Preloader"));
        ASSERT_TRUE(first.runUntil([&] { return first.window("AdsRequest") != nullptr; }));
        const auto saved = savedProfile(dir);
        ASSERT_TRUE(saved && saved->reffererInfo);
        EXPECT_EQ(saved->reffererInfo->src, "offerwall") << "saved as soon as the referrer is read";
        EXPECT_EQ(saved->reffererInfo->player_id, "P1");
        EXPECT_EQ(saved->reffererInfo->query, "src=offerwall&player_id=P1");
        // The game ends here, at the consent window, long before level 1 is won.
    }
    Startup second(dir);
    ASSERT_TRUE(second.engine.loadSceneNow("Preloader"));
    // `hub()` is null until a GameManager exists, so it is tested before `isInit` is read.
    ASSERT_TRUE(second.runUntil([&] { return second.hub() && second.hub()->isInit; }));
    EXPECT_FALSE(second.hub()->isNewUser);
    EXPECT_EQ(second.referrer->fetches(), 0) << "a returning player's referrer is never fetched again";
    const ReffererInfo& record = *second.hub()->userData->reffererInfo;
    EXPECT_TRUE(record.isOfferwall());
    EXPECT_EQ(record.player_id, "P1");
    int userIds = 0;
    // Counts only user-id calls that carry P1, so other analytics calls do not disturb the result.
    for (const auto& call : second.analytics->calls())
        userIds += call.kind == platform::AnalyticsCall::Kind::UserId && call.value == "P1" ? 1 : 0;
    EXPECT_EQ(userIds, 1) << "the returning offerwall player is reported again";
}

TEST(ProfileSaveScenario, YesInTheExitDialogSavesTheProfileBeforeTheGameLeaves) {
    const auto dir = startup_test::freshDataDir();
    Startup s(dir);
    ASSERT_TRUE(s.engine.loadSceneNow("Preloader"));
    ASSERT_TRUE(s.runUntil([&] { return s.window("AdsRequest") != nullptr; }));
    s.run(0.6);
    s.tap("AdsRequest/Panel/No");
    ASSERT_TRUE(s.runUntil([&] { return s.scene() == "Main"; }, 2.0));
    s.run(1.0);

    // Counted in memory, as an advertisement does, and not saved by anything since.
    s.hub()->userData->reffererInfo->AddParametr(AnalyticsParametr::TotalInterstitialAdsShown);
    // The counter now stands at 1 in memory and must still be 0 on the device. Without this
    // baseline, a 1 found at the end could have come from an earlier save.
    const auto before = savedProfile(dir);
    ASSERT_TRUE(before);
    ASSERT_EQ(savedCount(*before, AnalyticsParametr::TotalInterstitialAdsShown), 0);

    std::optional<std::int32_t> onDiskWhenLeaving;
    // Reads the saved profile at the very moment the game leaves. Looking only after the tap would
    // also accept a save made too late. The optional stays empty if the hook never runs, and holds
    // -1 if there was no profile or no referrer record.
    s.hub()->platform().leave = [&] {
        const auto profile = savedProfile(dir);
        onDiskWhenLeaving = profile ? savedCount(*profile, AnalyticsParametr::TotalInterstitialAdsShown) : -1;
    };
    s.engine.input().pressBack();
    ASSERT_TRUE(s.runUntil([&] { return s.window("ExitWindow") != nullptr; }, 1.0));
    s.run(0.6);
    s.tap("ExitWindow/Panel/Yes");

    // `tap` runs half a second of frames after the release, so the button has had its time to act
    // and no further wait is needed.
    ASSERT_TRUE(onDiskWhenLeaving.has_value()) << "\"Yes\" did not leave";
    EXPECT_EQ(*onDiskWhenLeaving, 1) << "the profile is on the device before the game leaves";
}
