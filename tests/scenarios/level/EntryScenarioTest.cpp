// Where and when airplanes come in, in the game's Main scene at 540x960: on screen and clear of the top
// bar, announced by a marker about two seconds ahead, and exactly where the marker stood.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiRect.h"
#include "game/flight/Airplane.h"
#include "game/flight/PathMover.h"
#include "game/level/FactoryBlock.h"
#include "scenarios/level/MainSceneHarness.h"

using engine::Vec3;
using mainscene::MainScene;

namespace {

float flatDistance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Half the longest side of the largest airplane picture the factory can make.
float largestHalfPicture(MainScene& s) {
    float half = 0.0f;
    for (const std::string& path : s.board().factoryBlock->blocks) {
        engine::GameObject* plane = s.engine.instantiate(path);
        if (!plane) continue;
        if (auto* sprite = plane->getComponent<engine::SpriteRenderer>())
            half = std::max(half, 0.5f * std::max(sprite->size.x, sprite->size.y));
        s.engine.destroyImmediate(plane);
    }
    return half;
}

}  // namespace

TEST(EntryScenario, EveryAirplaneEntersOnScreenAndClearOfTheTopBar) {
    // On screen: the airplane's centre (one from a side may show its tail a little later); clear of the bar:
    // the whole picture.
    MainScene s;
    ASSERT_TRUE(s.loaded);
    s.frame();
    const std::optional<engine::UiBox> bar = engine::uiScreenRect(*s.engine.find("TopCanvas/TopPanel"));
    ASSERT_TRUE(bar);
    const float half = largestHalfPicture(s);
    ASSERT_GT(half, 1.0f);
    const engine::Camera& camera = *engine::Camera::main();
    const float w = s.engine.screenWidth();
    const float h = s.engine.screenHeight();
    for (int side = 1; side <= 4; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        s.board().currentLevel = RootLevel{1, 4, 3, 5, {side}};
        float topmost = -1e9f;
        for (int i = 0; i < 300; ++i) {
            const Vec3 from = s.board().getRandomPosition().from;
            const Vec3 centre = camera.worldToScreenPoint(from, w, h);
            ASSERT_TRUE(centre.x >= 0.0f && centre.x <= w && centre.y >= 0.0f && centre.y <= h)
                << "off screen at " << from.x << ", " << from.z;
            // The picture's top as the airplane comes in, before it has turned.
            topmost = std::max(topmost, camera.worldToScreenPoint(from + Vec3{0, 0, half}, w, h).y);
        }
        EXPECT_LT(topmost, bar->min.y) << "some airplane comes in under the top bar";
    }
}

struct AnnounceCase {
    int level;
    float interval;  // the level's time_spawn
};

class Announcement : public ::testing::TestWithParam<AnnounceCase> {};

TEST_P(Announcement, TheNextAirplaneIsAnnouncedTwoSecondsAheadWhereItWillEnter) {
    const AnnounceCase c = GetParam();
    MainScene s([&](MainScene& m) { m.profile().level = c.level; });
    ASSERT_TRUE(s.loaded);
    s.engine.setTimeScale(0.0f);  // nothing crashes or lands while the wave is watched
    s.playToFirstSpawn();
    ASSERT_FLOAT_EQ(static_cast<float>(s.board().currentLevel->time_spawn), c.interval);
    EXPECT_EQ(s.board().entryMarker(), nullptr) << "the first airplane comes with play, unannounced";
    const float lead = std::min(Board::kAnnounceSeconds, c.interval);

    for (int next = 2; next <= 3; ++next) {
        SCOPED_TRACE("airplane " + std::to_string(next));
        // From the frame of the last spawn, frame by frame to the announcement and then to the airplane.
        int frames = 0;
        auto shown = [&] {
            engine::GameObject* marker = s.board().entryMarker();
            return marker && marker->activeSelf();
        };
        for (; !shown() && frames < 20 * 60; ++frames) {
            EXPECT_FALSE(s.board().nextEntry);
            s.frame();
        }
        ASSERT_TRUE(shown());
        EXPECT_NEAR(frames * mainscene::kFrame, c.interval - lead, 2.5 * mainscene::kFrame);
        ASSERT_TRUE(s.board().nextEntry);
        const FlyCoord announced = *s.board().nextEntry;
        engine::GameObject& marker = *s.board().entryMarker();
        Vec3 way = announced.to - announced.from;
        way.y = 0.0f;
        way = way.normalized();
        EXPECT_LT(flatDistance(marker.transform().position(), announced.from), Board::kMarkerInset + 0.01f)
            << "at the edge point";
        EXPECT_GT(dot(marker.transform().forward(), way), 0.999f) << "pointing the way the airplane will fly";
        const float scale = marker.transform().localScale().x;
        s.run(0.2);
        EXPECT_NE(marker.transform().localScale().x, scale) << "it pulses, whatever the game's time";

        int more = 12;  // the 0.2 s just run
        for (; s.board().airplanes.size() < static_cast<std::size_t>(next) && more < 20 * 60; ++more) s.frame();
        ASSERT_EQ(s.board().airplanes.size(), static_cast<std::size_t>(next));
        EXPECT_NEAR(more * mainscene::kFrame, lead, 2.5 * mainscene::kFrame) << "the marker's lead";
        PathMover& mover = *s.board().currentAirplane->airplane;
        EXPECT_EQ(mover.transform().position(), announced.from) << "it enters where the marker was";
        ASSERT_FALSE(mover.pathPoints.empty());
        EXPECT_EQ(mover.pathPoints.front().position, announced.to);
        EXPECT_FALSE(marker.activeSelf()) << "the marker goes when the airplane is in";
        EXPECT_FALSE(s.board().nextEntry);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Announcement, ::testing::Values(AnnounceCase{1, 12.0f}, AnnounceCase{10, 3.0f}),
                         [](const auto& param) { return "Level" + std::to_string(param.param.level); });

TEST(EntryScenario, AWinOrALossTakesTheAnnouncementAway) {
    MainScene s;
    s.engine.setTimeScale(0.0f);
    s.playToFirstSpawn();
    s.run(static_cast<double>(s.board().currentLevel->time_spawn) - 1.0);
    ASSERT_TRUE(s.board().nextEntry);
    ASSERT_TRUE(s.board().entryMarker()->activeSelf());
    for (int i = 0; i < 2; ++i) s.send(GameEvents::PLANE_CRASH);
    ASSERT_EQ(s.board().levelStatus, LevelStatus::LOOSE);
    EXPECT_FALSE(s.board().nextEntry);
    EXPECT_FALSE(s.board().entryMarker()->activeSelf());
    s.run(3.0);
    EXPECT_TRUE(s.board().airplanes.empty()) << "no airplane comes after the loss";
}
