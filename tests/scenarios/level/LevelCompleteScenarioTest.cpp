// The level-complete window says how the level went: airplanes landed of those that came, airplanes
// lost, and one to three stars, the best of which is kept in the preference store and not in the profile.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/io/Preferences.h"
#include "engine/ui/UiGraphic.h"
#include "game/data/UserProfileCordova.h"
#include "game/ui/AreaComplete.h"
#include "scenarios/level/MainSceneHarness.h"

using mainscene::MainScene;

namespace {

constexpr const char* kPanel = "Canvas/AreaComplete/Panel/";

std::string textAt(const MainScene& s, const std::string& name) {
    const engine::GameObject* g = s.engine.find(kPanel + name);
    EXPECT_NE(g, nullptr) << name;
    return g ? g->getComponent<engine::UiText>()->text : std::string{};
}

// The member names of the profile's saved form, as the profile store writes it.
std::vector<std::string> savedMembers(const MainScene& s) {
    UserProfileCordova record;
    record.level = s.profile().level;
    record.options = s.profile().options;
    record.levelsSave = s.profile().levelsSave;
    record.reffererInfo = s.profile().reffererInfo;
    const nlohmann::ordered_json saved = record;
    std::vector<std::string> names;
    for (const auto& member : saved.items()) names.push_back(member.key());
    return names;
}

struct WinRun {
    const char* name;
    int crashes;     // before the landing that wins
    bool continued;  // the level was lost and continued after a rewarded ad first
    int keptBefore;  // the best stars kept for level 1 before this win (0: none)
    int stars;
    int best;
};

class LevelComplete : public ::testing::TestWithParam<WinRun> {};

// Level 1 wants three of its four airplanes landed: it lets one be lost.
TEST_P(LevelComplete, TheWindowShowsTheTallyAndTheStarsAndKeepsTheBest) {
    const WinRun c = GetParam();
    MainScene s([&](MainScene& m) {
        if (c.keptBefore > 0) m.engine.preferences().setInt("BestStars1", c.keptBefore);
    });
    const std::vector<std::string> membersBefore = savedMembers(s);
    s.play();
    if (c.continued) {
        s.send(GameEvents::PLANE_CRASH);
        s.send(GameEvents::PLANE_CRASH);
        ASSERT_EQ(s.board().levelStatus, LevelStatus::LOOSE);
        s.run(0.6);
        // What the level-lost window does after a rewarded ad: "Continue", then it closes.
        s.send(GameEvents::CONTINUE);
        s.window("LooseLevel")->OnDeactivated(false);
        s.run(0.6);
    }
    for (int i = 0; i < c.crashes; ++i) s.send(GameEvents::PLANE_CRASH);
    for (int i = 0; i < 3; ++i) s.board().createAirplane();  // the rest of the wave, at once
    const int came = s.board().countSpawned;
    for (int i = 0; i < 3; ++i) s.send(GameEvents::HERO_DIE);
    ASSERT_NE(s.window("AreaComplete"), nullptr);
    const int lost = c.crashes + (c.continued ? 2 : 0);

    EXPECT_EQ(textAt(s, "Landed"), "Landed 3 of " + std::to_string(came));
    EXPECT_EQ(textAt(s, "Lost"), "Airplanes lost: " + std::to_string(lost));
    auto& window = *s.engine.find("Canvas/AreaComplete")->getComponent<AreaComplete>();
    EXPECT_EQ(window.earnedStars, c.stars);
    EXPECT_EQ(window.bestStars, c.best);
    EXPECT_EQ(s.engine.preferences().getInt("BestStars1"), c.best);
    std::string row;
    for (int i = 0; i < 3; ++i) row += i < c.best ? "\u2605" : "\u2606";
    EXPECT_EQ(textAt(s, "Best"), "Best " + row);

    s.run(0.55);  // the fade-in: the earned stars have popped in by its end
    for (int i = 0; i < 3; ++i) {
        const engine::GameObject* star = s.engine.find(std::string(kPanel) + "Stars/Star" + std::to_string(i + 1));
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(star->getComponent<engine::UiImage>()->sprite, i < c.stars ? window.starOn : window.starOff)
            << "star " << i + 1;
        EXPECT_EQ(star->transform().localScale(), engine::Vec3::one()) << "star " << i + 1;
    }
    EXPECT_EQ(savedMembers(s), membersBefore) << "the profile's saved form is left as it is";
}

INSTANTIATE_TEST_SUITE_P(Runs, LevelComplete,
                         ::testing::Values(WinRun{"NoLoss", 0, false, 0, 3, 3}, WinRun{"OneLost", 1, false, 0, 2, 2},
                                           WinRun{"OneLostAfterABetterWin", 1, false, 3, 2, 3},
                                           WinRun{"AfterAContinue", 0, true, 0, 1, 1},
                                           WinRun{"ABetterWinRaisesTheBest", 0, false, 1, 3, 3}),
                         [](const ::testing::TestParamInfo<WinRun>& tested) { return tested.param.name; });

TEST(LevelCompleteScenario, TheTallyCountsTheAirplanesThatCameBeforeTheWin) {
    MainScene s;
    s.play();
    s.board().currentLevel->count_complete = 2;
    s.board().createAirplane();  // the next two airplanes of the wave, at once
    s.board().createAirplane();
    ASSERT_EQ(s.board().countSpawned, 3);
    s.send(GameEvents::HERO_DIE);
    s.send(GameEvents::HERO_DIE);
    ASSERT_NE(s.window("AreaComplete"), nullptr);
    EXPECT_EQ(textAt(s, "Landed"), "Landed 2 of 3");
}

}  // namespace
