// The fairness of the ten packaged fields: each landing zone is exactly the landing area the player sees,
// with its open end marked, and no obstacle stands where an airplane coming in could not be steered clear.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flight/Airplane.h"
#include "game/flight/CheckPosadka.h"
#include "game/flight/CheckTriggerFalse.h"
#include "game/flight/FlightComponents.h"
#include "game/flight/Parking.h"
#include "game/flight/PathMover.h"
#include "game/level/Board.h"
#include "game/level/Config.h"
#include "game/level/LevelComponents.h"
#include "game/sound/SoundComponents.h"
#include "game/ui/UiComponents.h"

using engine::Vec3;

namespace {

// A rectangle of the ground plane.
struct Rect {
    float x0, x1, z0, z1;
    [[nodiscard]] bool contains(const Vec3& p) const { return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1; }
    // At most one of the two differences per axis is positive, and the 0 covers a point between
    // the edges. For x 0..4 and z 0..3, the point (7, 7) gives dx 3 and dz 4, so 5; a point inside
    // gives 0.
    [[nodiscard]] float distanceTo(const Vec3& p) const {
        const float dx = std::max({x0 - p.x, 0.0f, p.x - x1});
        const float dz = std::max({z0 - p.z, 0.0f, p.z - z1});
        return std::hypot(dx, dz);
    }
};

Rect flatRect(const engine::Collider& c) {
    // The height is dropped. The box encloses the whole shape, so a collider turned at an angle
    // gets a rectangle larger than itself.
    const engine::physics::Aabb box = engine::physics::bounds(c.worldShape());
    return {box.min.x, box.max.x, box.min.z, box.max.z};
}

// The rectangle grown by `by` along the outward normal `n` (one of the four axis directions).
Rect outwards(Rect r, const Vec3& n, float by) {
    // Only the edge facing `n` moves. A strip with z 10..10.05, normal +z and `by` 4 becomes z
    // 10..14.05, its x range unchanged.
    if (n.x > 0) r.x1 += by;
    if (n.x < 0) r.x0 -= by;
    if (n.z > 0) r.z1 += by;
    if (n.z < 0) r.z0 -= by;
    return r;
}

float overlapArea(const Rect& a, const Rect& b) {
    const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const float l = std::min(a.z1, b.z1) - std::max(a.z0, b.z0);
    // Both extents need their own test: for rectangles apart on both axes, say w = -1 and l = -2,
    // the product alone would be a positive 2. Touching edges give 0.
    return w > 0 && l > 0 ? w * l : 0.0f;
}

engine::GameObject* withSprite(engine::GameObject& root, const std::string& sprite) {
    std::vector<engine::SpriteRenderer*> sprites;
    root.getComponentsInChildren(sprites, true);
    for (engine::SpriteRenderer* s : sprites)
        if (s->sprite == sprite) return &s->gameObject();
    return nullptr;
}

// The entry lines the spawner draws from, as segments of the ground plane.
struct Segment {
    Vec3 a, b;
};
Segment entryLine(int side) {
    // Sides 1 and 3 run along z at the negative and positive x limit, side 2 along x at the
    // bottom. Any other number, 4 included, gets the top line.
    switch (side) {
        case 1:
            return {{-Board::kEntrySideX, 0, Board::kEntryBottomZ}, {-Board::kEntrySideX, 0, Board::kEntryTopZ}};
        case 3:
            return {{Board::kEntrySideX, 0, Board::kEntryBottomZ}, {Board::kEntrySideX, 0, Board::kEntryTopZ}};
        case 2:
            return {{-Board::kEntrySpanX, 0, Board::kEntryBottomZ}, {Board::kEntrySpanX, 0, Board::kEntryBottomZ}};
        default:
            return {{-Board::kEntrySpanX, 0, Board::kEntryTopZ}, {Board::kEntrySpanX, 0, Board::kEntryTopZ}};
    }
}

float distance(const Segment& s, const Rect& r) {
    float best = 1e9f;
    for (int k = 0; k <= 1000; ++k) best = std::min(best, r.distanceTo(engine::lerp(s.a, s.b, k / 1000.0f)));
    return best;
}

class LevelScenery : public ::testing::Test {
protected:
    // Stored objects name their components by type, so the types are registered before any test
    // instantiates one.
    LevelScenery() {
        engine::log::setConsoleEnabled(false);
        registerUiComponents(e.components());
        registerSoundComponents(e.components());
        registerFlightComponents(e.components());
        registerLevelComponents(e.components());
    }
    // Must stay declared before `config`, which takes its resources: members are initialised in
    // declaration order.
    engine::Engine e{engine::EngineOptions{KESTREL_RESOURCE_DIR, ::testing::TempDir()}};
    Config config{e.resources(), [] { return 1; }};
};

}  // namespace

// The trigger's rectangle is the reference throughout. Barriers are measured against its four
// sides, the one side left uncovered becomes `way`, and the threshold and arrow are then checked
// against that side.
TEST_F(LevelScenery, EveryLandingZoneIsTheLandingAreaItShowsAndItsOpenEndIsMarked) {
    for (int n = 1; n <= 10; ++n) {
        // Names the level in each failure. A failed ASSERT ends the whole test, so the levels
        // after it are not examined.
        SCOPED_TRACE("level " + std::to_string(n));
        engine::GameObject* scenery = e.instantiate(Board::sceneryPath(n));
        ASSERT_NE(scenery, nullptr);
        std::vector<Parking*> parkings;
        scenery->getComponentsInChildren(parkings, true);
        ASSERT_EQ(parkings.size(), 1u);
        engine::GameObject& zoneObject = parkings[0]->gameObject();
        const auto* trigger = zoneObject.getComponent<engine::BoxCollider>();
        const auto* picture = zoneObject.getComponent<engine::SpriteRenderer>();
        ASSERT_TRUE(trigger && picture);
        const Rect zone = flatRect(*trigger);

        // The trigger is the picture: same centre, same size.
        const Vec3 scale = zoneObject.transform().lossyScale();
        const Vec3 centre = zoneObject.transform().position();
        EXPECT_NEAR((zone.x0 + zone.x1) / 2, centre.x, 1e-4f);
        EXPECT_NEAR((zone.z0 + zone.z1) / 2, centre.z, 1e-4f);
        // The picture lies flat, so its height is measured along z and scaled by scale.z. A size
        // of 4 by 6 with scales 2 and 1.5 must match a zone of 8 by 9. Turning the zone by a
        // quarter would swap the extents and break this pairing.
        EXPECT_NEAR(zone.x1 - zone.x0, picture->size.x * scale.x, 1e-4f);
        EXPECT_NEAR(zone.z1 - zone.z0, picture->size.y * scale.z, 1e-4f);

        // Nothing of it lies under a barrier, and barriers close it on all sides but one.
        std::vector<CheckTriggerFalse*> barriers;
        scenery->getComponentsInChildren(barriers, true);
        ASSERT_FALSE(barriers.empty());
        std::vector<Rect> walls;
        for (CheckTriggerFalse* b : barriers) {
            const Rect wall = flatRect(*b->getComponent<engine::Collider>());
            // The small tolerance lets a barrier touch the zone's edge despite rounding.
            EXPECT_LT(overlapArea(zone, wall), 1e-4f) << b->gameObject().name() << " covers part of the zone";
            walls.push_back(wall);
        }
        // The four sides: outward normal, and the side as a thin strip just outside the zone.
        struct Side {
            Vec3 normal;
            Rect strip;
        };
        // The strip's thickness is also how close a barrier must stand. One starting 0.02 away
        // from the zone covers only 0.03 of the 0.05, so its side counts as open.
        const float t = 0.05f;
        const Side sides[] = {{{0, 0, 1}, {zone.x0, zone.x1, zone.z1, zone.z1 + t}},
                              {{0, 0, -1}, {zone.x0, zone.x1, zone.z0 - t, zone.z0}},
                              {{1, 0, 0}, {zone.x1, zone.x1 + t, zone.z0, zone.z1}},
                              {{-1, 0, 0}, {zone.x0 - t, zone.x0, zone.z0, zone.z1}}};
        std::vector<const Side*> open;
        for (const Side& side : sides) {
            // Dividing an area by the thickness turns it back into a length. A side 4 long has a
            // strip of area 0.2, so 0.2 / 0.05 = 4; a barrier along half of it adds 0.1 / 0.05 =
            // 2, and 2 < 4 marks the side open.
            const float length = (side.strip.x1 - side.strip.x0) * (side.strip.z1 - side.strip.z0) / t;
            float covered = 0.0f;
            for (const Rect& wall : walls) covered += overlapArea(side.strip, wall) / t;
            if (covered < length - 1e-3f) open.push_back(&side);
        }
        // None open would leave no way in; two would leave an entrance without markings.
        ASSERT_EQ(open.size(), 1u) << "one open end, the way in";
        const Side& way = *open.front();

        std::vector<CheckPosadka*> points;
        scenery->getComponentsInChildren(points, true);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_TRUE(zone.contains(points[0]->transform().position())) << "the landing point lies in the zone";

        engine::GameObject* threshold = withSprite(*scenery, "art/field/threshold");
        ASSERT_NE(threshold, nullptr) << "threshold markings";
        const Vec3 tp = threshold->transform().position();
        EXPECT_TRUE(zone.contains(tp));
        EXPECT_LT(way.strip.distanceTo(tp), 1.0f) << "across the open end";

        engine::GameObject* arrow = withSprite(*scenery, "art/field/approach_arrow");
        ASSERT_NE(arrow, nullptr) << "an arrow";
        const Vec3 ap = arrow->transform().position();
        EXPECT_FALSE(zone.contains(ap));
        // The arrow must stand beside the open end's own width and no more than about 4 beyond it.
        EXPECT_TRUE(outwards(way.strip, way.normal, 4.0f).contains(ap)) << "before the open end";
        // The normal points out of the zone, hence the minus. For unit vectors 0.99 allows a
        // deviation of about 8 degrees.
        EXPECT_GT(dot(arrow->transform().forward(), way.normal * -1.0f), 0.99f) << "pointing into the zone";
        e.destroyImmediate(scenery);
    }
}

// Two independent checks per level: a fixed clearance from each entry line in use, and drawn
// flights moved step by step against the obstacles' real shapes.
TEST_F(LevelScenery, NoObstacleStandsWithinEightOfAnEntryLineOrInTheFirstTwoSecondsOfAnUnsteeredFlight) {
    // The widest airplane that can come: the largest trigger sphere of the stored airplanes.
    float radius = 0.0f;
    for (const char* path :
         {"prefabs/Airplanes/Airplane1", "prefabs/Airplanes/Airplane2", "prefabs/Airplanes/Airplane3"}) {
        engine::GameObject* plane = e.instantiate(path);
        ASSERT_NE(plane, nullptr) << path;
        Airplane* body = plane->getComponentInChildren<Airplane>();
        ASSERT_NE(body, nullptr);
        const auto* sphere = body->getComponent<engine::SphereCollider>();
        ASSERT_NE(sphere, nullptr);
        // Taking the largest world radius makes one pass of the flights valid for all three
        // airplanes.
        radius = std::max(radius, std::get<engine::physics::Sphere>(sphere->worldShape()).radius);
        e.destroyImmediate(plane);
    }
    // A distance despite its name: the length flown in two seconds. The loop variable `s` below is
    // a distance too, and dividing it by kSpeed gives the seconds in the failure message.
    const float twoSeconds = 2.0f * PathMover::kSpeed;
    Board& board = e.createObject("Board").addComponent<Board>();
    // A fixed seed repeats the same draws on every run, so a failure can be reproduced.
    board.seedRandom(7);

    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const std::optional<RootLevel> level = config.loadLevel(n);
        ASSERT_TRUE(level);
        std::vector<int> sides(level->direction.begin(), level->direction.end());
        // A level that lists no directions is checked against all four sides.
        if (sides.empty()) sides = {1, 2, 3, 4};
        engine::GameObject* scenery = e.instantiate(Board::sceneryPath(n));
        ASSERT_NE(scenery, nullptr);
        std::vector<engine::Collider*> colliders;
        scenery->getComponentsInChildren(colliders, true);
        std::vector<const engine::Collider*> obstacles;
        for (const engine::Collider* c : colliders)
            if (c->gameObject().compareTag(Airplane::kObstacleTag)) obstacles.push_back(c);
        // Without this, a field whose obstacles lost their tag would pass both checks with nothing
        // tested.
        ASSERT_FALSE(obstacles.empty());

        for (const engine::Collider* o : obstacles)
            for (int side : sides)
                EXPECT_GT(distance(entryLine(side), flatRect(*o)), 8.0f)
                    << o->gameObject().name() << " is near the entry line of side " << side;

        // The spawner's own draws, flown straight for two seconds as an airplane nobody steers.
        std::vector<engine::physics::Shape> shapes;
        // Filled in the order of `obstacles`, so that index k names the right object in the
        // failure message.
        for (const engine::Collider* o : obstacles) shapes.push_back(o->worldShape());
        // Set before drawing, so that the board's entries are drawn with this level current.
        board.currentLevel = *level;
        for (int i = 0; i < 600; ++i) {
            const FlyCoord entry = board.getRandomPosition();
            Vec3 way = entry.to - entry.from;
            // The direction is flattened and then made unit length, so `s` measures ground
            // distance; the height stays that of entry.from.
            way.y = 0.0f;
            way = way.normalized();
            // The flight is tested at points 0.1 apart, not as a continuous sweep; a path 10 long
            // would take about 101 positions.
            for (float s = 0.0f; s <= twoSeconds; s += 0.1f) {
                const engine::physics::Shape body = engine::physics::Sphere{entry.from + way * s, radius};
                for (std::size_t k = 0; k < shapes.size(); ++k)
                    ASSERT_FALSE(engine::physics::overlaps(body, shapes[k]))
                        << obstacles[k]->gameObject().name() << " meets an airplane from (" << entry.from.x << ", "
                        << entry.from.z << ") after " << s / PathMover::kSpeed << " s";
            }
        }
        // `obstacles` points into this scenery, so it is destroyed only after the last failure
        // message could need a name, and before the next level's field is built.
        e.destroyImmediate(scenery);
    }
}
