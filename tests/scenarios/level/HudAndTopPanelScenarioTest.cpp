// The top bar's options panel and its sound and music switches, the in-level display, and the letters
// of the level-complete window, in the Main scene.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/io/Preferences.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiEventSystem.h"
#include "game/data/OptionsGame.h"
#include "game/flight/Airplane.h"
#include "game/level/TopPanel.h"
#include "game/level/UIManager.h"
#include "game/sound/SoundManager.h"
#include "scenarios/level/MainSceneHarness.h"

using mainscene::MainScene;

namespace {

// Full scene paths for engine.find. kSwitch is the sound switch and kMusic the music one; both sit
// under Options, so they travel with the panel.
constexpr const char* kBar = "TopCanvas/TopPanel";
constexpr const char* kGear = "TopCanvas/TopPanel/Settings";
constexpr const char* kOptions = "TopCanvas/TopPanel/Options";
constexpr const char* kSwitch = "TopCanvas/TopPanel/Options/Sound";
constexpr const char* kMusic = "TopCanvas/TopPanel/Options/Music";

// The height is local to the bar, which makes it comparable with TopPanel's kRestY, kOpenY and
// kClosedY whatever the screen size.
float optionsY(const MainScene& s) {
    return s.engine.find(kOptions)->transform().localPosition().y;
}
float optionsAlpha(const MainScene& s) {
    return s.engine.find(kOptions)->getComponent<engine::CanvasGroup>()->alpha;
}
TopPanel& bar(const MainScene& s) {
    return *s.engine.find(kBar)->getComponent<TopPanel>();
}
// Clicks a button of the top bar as the scene wires it.
void click(const MainScene& s, const char* path) {
    // Fires the button's event directly: no touch, no raycast and no virtual time. A covered or
    // faded button answers too, so tests about what lies on top use tap instead.
    s.engine.find(path)->getComponent<ButtonSound>()->m_OnClick.invoke();
}
engine::Vec2 centreOf(const MainScene& s, const std::string& path) {
    const engine::GameObject* g = s.engine.find(path);
    // A fatal assertion can't be used in a function that returns a value, so a missing object
    // marks the test failed and the origin is returned. An object without a screen rectangle gives
    // the origin as well.
    EXPECT_NE(g, nullptr) << path;
    const std::optional<engine::UiBox> box = g ? engine::uiScreenRect(*g) : std::nullopt;
    return box ? box->center() : engine::Vec2{};
}
// A finger down and up at a screen point, through the engine's input as the front end feeds it.
void tap(MainScene& s, engine::Vec2 at) {
    // The frame between down and up lets the press be handled before the release. The button's
    // click comes later still, so a caller that checks its effect has to run the clock on.
    s.engine.input().pointerDown(at);
    s.frame();
    s.engine.input().pointerUp(at);
    s.frame();
}
// Taps the gear and waits for the panel to have dropped in.
void openOptions(MainScene& s) {
    tap(s, centreOf(s, kGear));
    // Covers the 0.3 s from touch to click, about 0.2 s of fade-in and the 1 s drop.
    s.run(1.6);
    // A fatal failure here leaves just this helper; the calling test goes on.
    ASSERT_TRUE(bar(s).isShow) << "the gear did not open the panel";
    ASSERT_FLOAT_EQ(optionsY(s), TopPanel::kOpenY);
}
// Closed means settled too: the gear ignores clicks while the panel moves, so isAnimation must be
// off before it can be opened again.
void expectClosed(const MainScene& s) {
    EXPECT_FALSE(bar(s).isShow);
    EXPECT_FALSE(bar(s).isAnimation);
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kClosedY);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 0.0f);
}
// Where an object is in the draw list (later is drawn above), or -1.
int drawIndex(MainScene& s, const std::string& path) {
    // A missing object matches no graphic, so it gives -1 just like one that is not drawn.
    const engine::GameObject* g = s.engine.find(path);
    // Collected afresh on every call. Two indices can be compared as long as no frame runs between
    // the calls.
    const std::vector<engine::UiDrawItem> items = engine::collectDrawItems(s.engine);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An item is drawn from an image, a text or a raw image. The casts give the branches one
        // common type, which the conditional expression needs.
        const engine::UiGraphic* graphic = items[i].image  ? static_cast<const engine::UiGraphic*>(items[i].image)
                                           : items[i].text ? static_cast<const engine::UiGraphic*>(items[i].text)
                                                           : items[i].rawImage;
        if (&graphic->gameObject() == g) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

TEST(TopPanelScenario, OptionsFadeInBeforeDroppingAndMoveBeforeFadingOut) {
    MainScene s;
    // Before its first opening the panel is held to kRestY; once it has been opened and closed it
    // is held to kClosedY.
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kRestY);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 0.0f);

    // Invoked rather than tapped, so that the times below count from the click itself.
    click(s, kGear);
    s.run(0.1);
    EXPECT_GT(optionsAlpha(s), 0.0f);
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kRestY) << "the panel must be opaque before it moves";
    // Now 0.22 s after the click: the fade-in is over and the drop has begun.
    s.run(0.12);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 1.0f);
    click(s, kGear);  // ignored while it moves
    s.run(1.0);
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kOpenY);
    EXPECT_TRUE(bar(s).isShow);
    EXPECT_FALSE(bar(s).isAnimation);

    click(s, kGear);
    // Half-way through the 1 s move, where a fade running alongside it would already show in the
    // alpha.
    s.run(0.5);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 1.0f) << "closing moves first and fades only after the move";
    s.run(0.55);
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kClosedY);
    EXPECT_FALSE(bar(s).isShow);
    // 1.3 s after the closing click, which leaves room for the fade that follows the move.
    s.run(0.25);
    EXPECT_FLOAT_EQ(optionsAlpha(s), 0.0f);
}

TEST(TopPanelScenario, TwoTapsOnSoundLeaveTheSwitchAsItWasAndSaveTwice) {
    MainScene s;
    SoundManager* sound = s.hub->_soundManager;
    ASSERT_NE(sound, nullptr);
    // The test compares with the state it finds, so it holds whether the sound starts on or off.
    const bool before = sound->IsPlaySound();
    click(s, kSwitch);
    EXPECT_EQ(sound->IsPlaySound(), !before);
    EXPECT_EQ(s.profile().options->isPlaySound, !before);
    // One click has reversed the state, so a sound that was on must now show the off icon.
    EXPECT_EQ(s.engine.find(kSwitch)->getComponent<engine::UiImage>()->sprite,
              before ? bar(s).soundoff : bar(s).soundon);
    click(s, kSwitch);
    EXPECT_EQ(sound->IsPlaySound(), before);
    // Each click saves, even though the second one restores the first state.
    EXPECT_EQ(s.database->saves.size(), 2u);
}

TEST(TopPanelScenario, TwoTapsOnMusicLeaveTheSwitchAsItWasAndSaveTwice) {
    MainScene s;
    SoundManager* sound = s.hub->_soundManager;
    ASSERT_NE(sound, nullptr);
    // The checks below expect fixed values, off after one click and on after two, so the music has
    // to start on.
    ASSERT_TRUE(sound->IsPlayMusic());
    click(s, kMusic);
    EXPECT_FALSE(sound->IsPlayMusic());
    EXPECT_FALSE(s.profile().options->isPlayMusick) << "the choice is the profile's, saved with it";
    // The default of -1 tells a key that was not written from a stored 0.
    EXPECT_EQ(s.engine.preferences().getInt(SoundManager::kMusicKey, -1), 0) << "mirrored like the sound switch";
    // The source itself must have stopped; the flag alone would not show that.
    EXPECT_FALSE(sound->_musicSource->isPlaying());
    EXPECT_EQ(s.engine.find(kMusic)->getComponent<engine::UiImage>()->sprite, bar(s).musicoff);
    EXPECT_TRUE(sound->IsPlaySound()) << "the sound switch is left alone";
    EXPECT_EQ(s.database->saves.size(), 1u);
    click(s, kMusic);
    EXPECT_TRUE(sound->IsPlayMusic());
    EXPECT_TRUE(sound->_musicSource->isPlaying());
    EXPECT_EQ(s.engine.find(kMusic)->getComponent<engine::UiImage>()->sprite, bar(s).musicon);
    EXPECT_EQ(s.database->saves.size(), 2u);
}

TEST(TopPanelScenario, TheMusicSwitchSitsBesideTheSoundSwitchOnTheOpenPanel) {
    MainScene s;
    s.play();
    openOptions(s);
    const engine::Vec2 soundAt = centreOf(s, kSwitch), musicAt = centreOf(s, kMusic);
    // Level with each other to within one screen unit, and the next check puts music on the right.
    EXPECT_NEAR(musicAt.y, soundAt.y, 1.0f);
    EXPECT_GT(musicAt.x, soundAt.x);
    // The raycast must give the switch and not the panel behind it, or the tap below would land on
    // the wrong object.
    EXPECT_EQ(engine::UiEventSystem::raycast(s.engine, musicAt), s.engine.find(kMusic));
    const bool before = s.hub->_soundManager->IsPlayMusic();
    tap(s, musicAt);
    s.run(0.4);
    EXPECT_EQ(s.hub->_soundManager->IsPlayMusic(), !before) << "the switch did not take its tap";
    EXPECT_TRUE(bar(s).isShow) << "a tap on the switch is a tap on the panel";
}

// One switch that was saved as off. The name ends up in the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct SavedOff {
    const char* name;
    const char* key;  // preference key of the switch
    // Scene path of the object that carries the icon, not the name of a sprite.
    const char* icon;
};

class TopPanelSavedOff : public ::testing::TestWithParam<SavedOff> {};

// A player who switched a sound off finds its icon off on the next start, before touching it.
TEST_P(TopPanelSavedOff, ASwitchSavedOffShowsOffFromTheStart) {
    const SavedOff c = GetParam();
    MainScene s([&](MainScene& m) {
        // The state is kept both in the preferences and in the profile. Both are set to off, so
        // the test does not depend on which of them is read.
        m.engine.preferences().setInt(c.key, 0);
        // The profile may come without options; they must exist before a flag is written through
        // the pointer.
        if (!m.profile().options) m.profile().options = std::make_shared<OptionsGame>();
        if (std::string(c.key) == SoundManager::kMusicKey)
            m.profile().options->isPlayMusick = false;
        else
            m.profile().options->isPlaySound = false;
    });
    s.frame();
    const std::string& shown = s.engine.find(c.icon)->getComponent<engine::UiImage>()->sprite;
    // Made a string so that the characters are compared and not the two pointers.
    EXPECT_EQ(shown, std::string(c.icon) == kMusic ? bar(s).musicoff : bar(s).soundoff);
}

INSTANTIATE_TEST_SUITE_P(Switches, TopPanelSavedOff,
                         ::testing::Values(SavedOff{"Sound", SoundManager::kSoundKey, kSwitch},
                                           SavedOff{"Music", SoundManager::kMusicKey, kMusic}),
                         [](const ::testing::TestParamInfo<SavedOff>& tested) { return tested.param.name; });

TEST(TopPanelScenario, TheGearStaysAboveTheOpenPanelAndASecondTapClosesIt) {
    MainScene s;
    s.play();
    openOptions(s);
    // Measured with the panel open, because the question is who gets a tap at this spot then.
    const engine::Vec2 gear = centreOf(s, kGear);
    EXPECT_EQ(engine::UiEventSystem::raycast(s.engine, gear), s.engine.find(kGear))
        << "the open panel takes the gear's taps";
    // Checked apart from the raycast: that one tells who takes the tap, this one what the player
    // sees.
    EXPECT_GT(drawIndex(s, kGear), drawIndex(s, kOptions)) << "the open panel hides the gear";
    tap(s, gear);
    s.run(1.6);  // the click 0.3 s after the touch, then the 1 s move and the fade
    expectClosed(s);
    tap(s, centreOf(s, kGear));
    s.run(1.6);
    EXPECT_TRUE(bar(s).isShow) << "a closed panel opens again";
}

struct OutsideTap {
    const char* name;
    bool windowOpen;    // the level-start window is up under the panel
    const char* where;  // the object tapped; none: the middle of the field
};

class TopPanelOutside : public ::testing::TestWithParam<OutsideTap> {};

TEST_P(TopPanelOutside, ATapOutsideTheOpenPanelClosesIt) {
    const OutsideTap c = GetParam();
    MainScene s;
    // Without play the level-start window stays up, which the WindowButton case needs.
    if (!c.windowOpen) s.play();
    // Lets the windows finish fading before the panel is opened over them.
    s.run(0.6);
    openOptions(s);
    // With no object named, the point is half-way across and 40% up the screen: (500, 400) on a
    // screen of 1000 by 1000.
    const engine::Vec2 at =
        c.where ? centreOf(s, c.where) : engine::Vec2{s.engine.screenWidth() * 0.5f, s.engine.screenHeight() * 0.4f};
    tap(s, at);
    s.run(1.4);
    expectClosed(s);
}

// The three places differ in what lies under the finger: the bare field, a text of the bar itself,
// and a button of an open window.
INSTANTIATE_TEST_SUITE_P(Places, TopPanelOutside,
                         ::testing::Values(OutsideTap{"Field", false, nullptr},
                                           OutsideTap{"LevelText", false, "TopCanvas/TopPanel/Level"},
                                           OutsideTap{"WindowButton", true, "Canvas/StartLevel/Panel/Play"}),
                         [](const ::testing::TestParamInfo<OutsideTap>& tested) { return tested.param.name; });

TEST(TopPanelScenario, ATapOnTheOpenPanelItselfLeavesItOpen) {
    MainScene s;
    s.play();
    openOptions(s);
    const std::optional<engine::UiBox> panel = engine::uiScreenRect(*s.engine.find(kOptions));
    // The box is dereferenced below, which is undefined for an empty optional, so the test has to
    // stop here without one.
    ASSERT_TRUE(panel.has_value());
    // Near the bottom, between the two switches.
    const engine::Vec2 corner{panel->min.x + 0.5f * panel->width(), panel->min.y + 0.05f * panel->height()};
    // Makes sure the point hits the bare panel; on a switch the tap would test something else.
    ASSERT_EQ(engine::UiEventSystem::raycast(s.engine, corner), s.engine.find(kOptions));
    tap(s, corner);
    // As long as the tests of closing wait, so a close set off by the tap would have finished and
    // would show.
    s.run(1.4);
    EXPECT_TRUE(bar(s).isShow);
    EXPECT_FLOAT_EQ(optionsY(s), TopPanel::kOpenY);
}

TEST(TopPanelScenario, TheSoundSwitchAndTheGearAnswerWhileAWindowIsOpen) {
    MainScene s;
    s.play();
    openOptions(s);
    // Level 1 lets one airplane be lost, so the second crash loses it and opens the window.
    s.send(GameEvents::PLANE_CRASH);
    s.send(GameEvents::PLANE_CRASH);
    s.run(0.6);  // the level-lost window has faded in under the open panel
    ASSERT_NE(s.window("LooseLevel"), nullptr);
    // An object that is not drawn has index -1, and the comparison below would then pass without
    // proving anything.
    ASSERT_GE(drawIndex(s, "Canvas/LooseLevel/Backdrop"), 0);
    EXPECT_GT(drawIndex(s, kSwitch), drawIndex(s, "Canvas/LooseLevel/Backdrop")) << "the window hides the bar";
    SoundManager* sound = s.hub->_soundManager;
    ASSERT_NE(sound, nullptr);
    const bool before = sound->IsPlaySound();
    tap(s, centreOf(s, kSwitch));
    s.run(0.4);
    EXPECT_EQ(sound->IsPlaySound(), !before) << "the window took the switch's tap";
    EXPECT_TRUE(bar(s).isShow) << "a tap on the switch is a tap on the panel";
    tap(s, centreOf(s, kGear));
    s.run(1.6);
    expectClosed(s);
    EXPECT_NE(s.window("LooseLevel"), nullptr) << "closing the panel leaves the window alone";
}

TEST(TopPanelScenario, TheGearOpensThePanelOverTheStartWindow) {
    MainScene s;
    s.run(0.6);
    ASSERT_NE(s.window("StartLevel"), nullptr);
    openOptions(s);
    tap(s, centreOf(s, kSwitch));
    s.run(0.4);
    // The start window is still up here, so the one save shows that the tap reached the switch.
    EXPECT_EQ(s.database->saves.size(), 1u) << "the switch did not save the profile";
}

TEST(AreaCompleteScenario, TheTitleLettersPopInOneAfterAnotherOnceTheWindowHasAppeared) {
    MainScene s;
    s.play();
    // One landing is now enough, and the event below wins the level at once.
    s.board().currentLevel->count_complete = 1;
    s.send(GameEvents::HERO_DIE);
    engine::GameObject* third = s.engine.find("Canvas/AreaComplete/Panel/Title/Letter3");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->transform().localScale(), engine::Vec3::zero());
    // The third letter waits two delays of about 0.1 s after the 0.5 s fade-in. At 0.69 s it is
    // still at zero, at 0.74 s it has begun to grow and at 1.04 s it is full size.
    s.run(0.5 + 0.19);  // the fade-in, then just under two letter delays
    EXPECT_EQ(third->transform().localScale(), engine::Vec3::zero());
    s.run(0.05);
    EXPECT_GT(third->transform().localScale().x, 0.0f);
    s.run(0.3);
    EXPECT_EQ(third->transform().localScale(), engine::Vec3::one());
}

TEST(HudScenario, ALandingPulsesTheCounterAndALossShowsFlashingOnTheLossCounter) {
    MainScene s;
    s.play();
    s.run(0.5);
    engine::GameObject& landed = *s.engine.find("Canvas/HUD/Landed/Count");
    engine::UiText& lost = *s.engine.find("Canvas/HUD/Lost/Count")->getComponent<engine::UiText>();
    // Kept from before the loss, so that the end of the flash can be compared with the exact
    // colour.
    const engine::Color rest = lost.color;
    EXPECT_EQ(lost.text, "0/1") << "level 1 lets one of its four airplanes be lost";
    EXPECT_EQ(landed.transform().localScale(), engine::Vec3::one());

    // HERO_DIE is the event of a landing, whatever its name says: the count goes from 0/3 to 1/3.
    s.send(GameEvents::HERO_DIE);
    EXPECT_EQ(landed.getComponent<engine::UiText>()->text, "1/3");
    s.run(0.1);
    EXPECT_GT(landed.transform().localScale().x, 1.1f) << "the landing counter pulses";
    s.run(0.3);
    EXPECT_EQ(landed.transform().localScale(), engine::Vec3::one());

    s.send(GameEvents::PLANE_CRASH);
    EXPECT_EQ(lost.text, "1/1") << "the loss shows at once";
    // Red has to lead green by more than 0.4, which a white or grey text could not do.
    EXPECT_GT(lost.color.r, lost.color.g + 0.4f) << "in red";
    s.run(UIManager::kFlashSeconds + 0.1);
    EXPECT_EQ(lost.color, rest) << "the flash fades back";
    EXPECT_EQ(s.board().levelStatus, LevelStatus::PLAY);

    // A border crossing counts through the board directly, without a bus event; it shows all the same.
    s.board().addDeath();
    // addDeath counts the loss and Levelfail then judges it, so the order matters: two lost with
    // one allowed ends the level.
    s.board().Levelfail();
    EXPECT_EQ(lost.text, "2/1");
    EXPECT_EQ(s.board().levelStatus, LevelStatus::LOOSE);
}

TEST(HudScenario, TheLandingThatWinsRollsOnTooWhileTheAirplaneGoesWithTheWin) {
    MainScene s;
    s.play();
    s.board().currentLevel->count_complete = 1;
    engine::Ref<engine::GameObject> plane = s.board().airplanes.at(0);
    Airplane* airplane = plane->getComponentInChildren<Airplane>();
    ASSERT_NE(airplane, nullptr);
    airplane->check({0, 0, -10});  // accepted by the landing zone: the level is won at once
    EXPECT_EQ(s.board().levelStatus, LevelStatus::WIN);
    EXPECT_TRUE(plane->isDestroyRequested()) << "the airplane goes with the win, as before";
    // The roll is an object of its own beside the airplane, so it can outlive the airplane's
    // removal.
    engine::GameObject* roll = s.engine.find("Board/Airplanes/LandingRoll");
    ASSERT_NE(roll, nullptr) << "no roll for the landing that won";
    EXPECT_NE(s.engine.find("Board/Airplanes/PlusOne"), nullptr);
    // A raw pointer would dangle once the roll is destroyed; the reference turns false instead,
    // which is what the last check reads.
    engine::Ref<engine::GameObject> rollRef = roll;
    s.run(1.2);
    EXPECT_FALSE(rollRef);
}
