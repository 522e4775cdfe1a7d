#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

#include "engine/physics/BroadPhase.h"
#include "engine/physics/CollisionWorld.h"

using namespace engine;
using namespace engine::physics;

namespace {

using Pairs = std::vector<ContactPair>;

Proxy trigger(std::uint64_t key, Vec3 at, float radius = 1) {
    return {key, Sphere{at, radius}, true, true, false};
}
Proxy solid(std::uint64_t key, Shape shape, bool isStatic = false) {
    return {key, shape, false, true, isStatic};
}

Pairs began(CollisionWorld& w) {
    return w.step().began;
}

// A trigger moving through the world over several steps, the way an airplane meets zones.
class PhysicsContacts : public ::testing::Test {
protected:
    CollisionWorld world;
    ProxyHandle plane = world.add(trigger(1, {-10, 0, 0}));
    ProxyHandle zone = world.add(solid(2, Box{{0, 0, 0}, {2, 1, 2}, Quat::identity()}, true));

    void movePlaneTo(Vec3 at) { world.setShape(plane, Sphere{at, 1}); }
};

}  // namespace

TEST_F(PhysicsContacts, EnterAndExitAreEachReportedOnce) {
    struct Frame {
        float x;
        Pairs began, ended;
    };
    const Frame frames[] = {
        {-10, {}, {}},         {-3.25f, {}, {}},
        {-3, {{1, 2}}, {}},  // touching the zone's face at zero distance counts
        {0, {}, {}},         // still inside: no repeat
        {3, {}, {}},         // touching the far face still counts
        {3.25f, {}, {{1, 2}}}, {10, {}, {}},
        {0, {{1, 2}}, {}},  // a new contact after leaving is a new enter
    };
    for (const Frame& f : frames) {
        movePlaneTo({f.x, 0, 0});
        const ContactChanges& c = world.step();
        EXPECT_EQ(c.began, f.began) << "x = " << f.x;
        EXPECT_EQ(c.ended, f.ended) << "x = " << f.x;
    }
}

TEST_F(PhysicsContacts, RemovingOrDisablingEitherSideEndsTheContactOnce) {
    struct Case {
        const char* name;
        void (*leave)(CollisionWorld&, ProxyHandle plane, ProxyHandle zone);
    };
    const Case cases[] = {
        {"plane destroyed", [](CollisionWorld& w, ProxyHandle p, ProxyHandle) { w.remove(p); }},
        {"zone destroyed", [](CollisionWorld& w, ProxyHandle, ProxyHandle z) { w.remove(z); }},
        {"plane deactivated", [](CollisionWorld& w, ProxyHandle p, ProxyHandle) { w.setEnabled(p, false); }},
        {"zone deactivated", [](CollisionWorld& w, ProxyHandle, ProxyHandle z) { w.setEnabled(z, false); }},
    };
    for (const Case& c : cases) {
        CollisionWorld w;
        ProxyHandle p = w.add(trigger(1, {0, 0, 0}));
        ProxyHandle z = w.add(solid(2, Box{{0, 0, 0}, {2, 1, 2}, Quat::identity()}, true));
        ASSERT_EQ(w.step().began, (Pairs{{1, 2}})) << c.name;
        c.leave(w, p, z);
        const ContactChanges& ch = w.step();
        EXPECT_EQ(ch.ended, (Pairs{{1, 2}})) << c.name;
        EXPECT_TRUE(ch.began.empty()) << c.name;
        EXPECT_TRUE(w.contacts().empty()) << c.name;
        const ContactChanges& later = w.step();
        EXPECT_TRUE(later.ended.empty() && later.began.empty()) << c.name;
    }
}

TEST_F(PhysicsContacts, EndingNowReportsOnceAndNotAgainInTheNextStep) {
    ProxyHandle other = world.add(trigger(5, {0, 0, 0}));
    movePlaneTo({0, 0, 0});
    ASSERT_EQ(began(world), (Pairs{{1, 2}, {1, 5}, {2, 5}}));

    Pairs ended;
    world.removeNow(plane, ended);
    EXPECT_EQ(ended, (Pairs{{1, 2}, {1, 5}}));
    EXPECT_EQ(std::vector<ContactPair>(world.contacts().begin(), world.contacts().end()), (Pairs{{2, 5}}));
    const ContactChanges& next = world.step();
    EXPECT_TRUE(next.ended.empty() && next.began.empty());

    // Disabled now and enabled again before the step: it left, so it enters again.
    ended.clear();
    world.disableNow(other, ended);
    world.disableNow(other, ended);  // already disabled: nothing more to end
    EXPECT_EQ(ended, (Pairs{{2, 5}}));
    world.setEnabled(other, true);
    EXPECT_EQ(began(world), (Pairs{{2, 5}}));
}

TEST_F(PhysicsContacts, ReenablingStartsANewContact) {
    movePlaneTo({0, 0, 0});
    ASSERT_EQ(began(world), (Pairs{{1, 2}}));
    world.setEnabled(plane, false);
    ASSERT_EQ(world.step().ended, (Pairs{{1, 2}}));
    world.setEnabled(plane, true);
    EXPECT_EQ(began(world), (Pairs{{1, 2}}));
}

TEST_F(PhysicsContacts, StaleHandlesAreIgnoredAndDoNotTouchTheSlotsNewOwner) {
    world.remove(plane);
    EXPECT_EQ(world.find(plane), nullptr);
    ProxyHandle next = world.add(trigger(3, {-10, 0, 0}));
    EXPECT_EQ(next.index, plane.index);           // the slot is reused...
    world.setShape(plane, Sphere{{0, 0, 0}, 1});  // ...so this must not move key 3 into the zone
    world.remove(plane);
    EXPECT_EQ(world.size(), 2u);
    EXPECT_TRUE(world.step().began.empty());
    ASSERT_NE(world.find(next), nullptr);
    EXPECT_EQ(world.find(next)->key, 3u);
}

TEST(PhysicsContactRules, OnlyPairsWithATriggerAndAMovingSideAreReported) {
    const Box ground{{0, -1, 0}, {15, 1, 26}, Quat::identity()};
    CollisionWorld w;
    w.add(solid(10, ground, true));                                              // static ground
    w.add(solid(11, Box{{0, 0, 0}, {1, 1, 1}, Quat::identity()}, true));         // static obstacle on it
    w.add({12, Box{{0, 0, 0}, {3, 1, 3}, Quat::identity()}, true, true, true});  // static trigger zone
    w.add(solid(20, Sphere{{5, 0, 5}, 1}));                                      // moving solid body
    w.add(trigger(30, {5, 0, 5}));                                               // moving trigger
    // 10-11, 10-12, 11-12: static pairs. 10-20: no trigger. The rest involve the trigger 30 or
    // pair the zone 12 with the moving solid 20 (12 reaches x = 3, 20 starts at x = 4: apart).
    EXPECT_EQ(began(w), (Pairs{{10, 30}, {20, 30}}));
}

TEST(PhysicsContactRules, ChangesAreSortedByKeysWhateverTheInsertionOrder) {
    CollisionWorld w;
    for (std::uint64_t key : {7u, 3u, 9u, 1u, 5u}) w.add(trigger(key, {0, 0, 0}));
    Pairs expected;
    for (std::uint64_t a : {1u, 3u, 5u, 7u, 9u})
        for (std::uint64_t b : {1u, 3u, 5u, 7u, 9u})
            if (a < b) expected.push_back({a, b});
    EXPECT_EQ(began(w), expected);
}

TEST(PhysicsContactRules, RebuildingTheListEachStepKeepsContactsByKey) {
    CollisionWorld w;
    auto fill = [&w](bool withZone, float planeX) {
        w.clear();
        w.add(trigger(1, {planeX, 0, 0}));
        if (withZone) w.add(solid(2, Box{{0, 0, 0}, {2, 1, 2}, Quat::identity()}, true));
        w.add(trigger(3, {50, 0, 0}));
    };
    fill(true, 0);
    EXPECT_EQ(w.step().began, (Pairs{{1, 2}}));
    fill(true, 0.5f);
    const ContactChanges& same = w.step();
    EXPECT_TRUE(same.began.empty() && same.ended.empty());
    fill(false, 0.5f);  // the zone was destroyed
    EXPECT_EQ(w.step().ended, (Pairs{{1, 2}}));
    EXPECT_EQ(w.size(), 2u);
}

// --- Broad phase against brute force --------------------------------------------------------------

namespace {

Shape randomShape(std::mt19937& rng) {
    std::uniform_real_distribution<float> x(-15, 15), y(-2, 2), z(-26, 26), size(0.05f, 1.2f), angle(0, 360);
    std::bernoulli_distribution isBox(0.4);
    Vec3 at{x(rng), y(rng), z(rng)};
    if (isBox(rng)) {
        return Box{at, {size(rng), size(rng), size(rng) * 2}, Quat::euler(angle(rng), angle(rng), angle(rng))};
    }
    return Sphere{at, size(rng)};
}

}  // namespace

TEST(PhysicsBroadPhase, FindsExactlyTheOverlappingBoundsOfBruteForce) {
    std::mt19937 rng(20240611);
    std::vector<Aabb> boxes;
    for (int i = 0; i < 3000; ++i) boxes.push_back(bounds(randomShape(rng)));
    SweepAndPrune sap;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    // Second round: everything moved a little, which goes through the reuse-the-order path; third:
    // a few jumped across the field.
    for (int round = 0; round < 3; ++round) {
        if (round > 0) {
            std::uniform_real_distribution<float> nudge(-0.3f, 0.3f);
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                Vec3 d = round == 2 && i % 10 == 0 ? Vec3{0, 0, boxes[i].min.z > 0 ? -30.0f : 30.0f}
                                                   : Vec3{nudge(rng), 0, nudge(rng)};
                boxes[i].min += d;
                boxes[i].max += d;
            }
        }
        sap.build(boxes);
        sap.findPairs(found);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
        for (std::uint32_t i = 0; i < boxes.size(); ++i)
            for (std::uint32_t j = i + 1; j < boxes.size(); ++j)
                if (boxes[i].overlaps(boxes[j])) expected.emplace_back(i, j);
        ASSERT_GT(expected.size(), 100u) << "the fixture should produce plenty of pairs";
        EXPECT_EQ(found, expected) << "round " << round;
    }
    EXPECT_EQ(sap.axis(), 2) << "the field is longest along z";
}

// A queue of airplanes lined up across the sweep axis, a thinner crowd over the field, fixed scenery among
// them, four long borders and one box over everything; frame after frame they drift, some cross the field
// and the crowd flies through the queue. Every frame gives exactly the overlapping pairs, each once, and
// never two fixed boxes.
TEST(PhysicsBroadPhase, AQueueAcrossTheFieldWithFixedSceneryGivesTheBruteForcePairsEveryFrame) {
    std::mt19937 rng(5150);
    std::uniform_real_distribution<float> across(-13, 13), along(-24, 24), half(0.3f, 1.2f), unit(-1, 1);
    std::vector<Aabb> boxes;
    std::vector<std::uint8_t> fixed;
    std::vector<Vec3> velocity;
    auto addBox = [&](Vec3 at, Vec3 halfSize, bool isFixed, Vec3 v) {
        boxes.push_back({at - halfSize, at + halfSize});
        fixed.push_back(isFixed ? 1 : 0);
        velocity.push_back(isFixed ? Vec3{} : v);
    };
    for (int i = 0; i < 400; ++i)  // the queue at z = 18, airplane and body each
        addBox({across(rng), 0, 18 + 0.2f * unit(rng)}, {half(rng), 0.5f, half(rng)}, i % 2 == 0, {0.1f, 0, 0});
    for (int i = 0; i < 400; ++i)
        addBox({across(rng), 0, along(rng)}, {half(rng), 0.5f, half(rng)}, i % 3 == 0, {0, 0, 0.5f * unit(rng)});
    addBox({0, 0, 27.7f}, {20, 2, 2}, true, {});
    addBox({0, 0, -27.7f}, {20, 2, 2}, true, {});
    addBox({16.7f, 0, 0}, {2, 2, 30}, true, {});
    addBox({-16.7f, 0, 0}, {2, 2, 30}, true, {});
    addBox({0, 0, 0}, {40, 4, 40}, false, {0.01f, 0, 0});

    SweepAndPrune sap;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    for (int frame = 0; frame < 40; ++frame) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            Vec3 d = velocity[i] + Vec3{0.02f * unit(rng), 0, 0.02f * unit(rng)};
            if (fixed[i] == 0 && frame % 10 == 9 && i % 50 == 7) d.z += boxes[i].min.z > 0 ? -20.0f : 20.0f;
            boxes[i].min += d;
            boxes[i].max += d;
        }
        sap.build(boxes, fixed);
        sap.findPairs(found);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
        for (std::uint32_t i = 0; i < boxes.size(); ++i)
            for (std::uint32_t j = i + 1; j < boxes.size(); ++j)
                if (!(fixed[i] != 0 && fixed[j] != 0) && boxes[i].overlaps(boxes[j])) expected.emplace_back(i, j);
        ASSERT_EQ(found, expected) << "frame " << frame;
    }
    EXPECT_EQ(sap.axis(), 2) << "the field is longest along z";
    EXPECT_GT(sap.bands(), 4u) << "the queue should be cut across";
}

TEST(PhysicsBroadPhase, WorldReportsTheSamePairsAsTestingEveryPair) {
    std::mt19937 rng(7);
    std::vector<Proxy> proxies;
    std::bernoulli_distribution coin(0.5);
    for (std::uint64_t key = 1; key <= 2500; ++key) {
        proxies.push_back({key * 3, randomShape(rng), coin(rng), true, coin(rng)});
    }
    CollisionWorld w;
    for (const Proxy& p : proxies) w.add(p);

    Pairs expected;
    for (std::size_t i = 0; i < proxies.size(); ++i)
        for (std::size_t j = i + 1; j < proxies.size(); ++j) {
            const Proxy& a = proxies[i];
            const Proxy& b = proxies[j];
            if ((a.isTrigger || b.isTrigger) && !(a.isStatic && b.isStatic) && overlaps(a.shape, b.shape))
                expected.push_back(ContactPair::of(a.key, b.key));
        }
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(began(w), expected);
    EXPECT_TRUE(w.step().began.empty());
}

// Object-id keys: a small slot index in the low half, a generation in the high half, so the order of the keys is
// mostly the generations' and not the order the proxies were added in. A crowd on top of one another makes
// tens of thousands of pairs, each listed once, sorted by key, with both the ends and the contacts in step.
TEST(PhysicsBroadPhase, ACrowdOfKeysFromManyGenerationsGivesEveryPairOnceInKeyOrder) {
    std::mt19937 rng(13);
    std::uniform_int_distribution<std::uint64_t> generation(1, 5000);
    std::uniform_real_distribution<float> near(-3, 3);
    std::vector<Proxy> proxies;
    for (std::uint64_t slot = 0; slot < 400; ++slot) {
        const std::uint64_t key = slot | generation(rng) << 32;
        proxies.push_back(trigger(key, {near(rng), 0, near(rng)}, 0.8f));
    }
    proxies.push_back(proxies[17]);  // a key given twice still makes one report per pair
    proxies.back().shape = Sphere{{0, 0, 0}, 0.8f};
    std::shuffle(proxies.begin(), proxies.end(), rng);
    CollisionWorld w;
    for (const Proxy& p : proxies) w.add(p);

    Pairs expected;
    for (std::size_t i = 0; i < proxies.size(); ++i)
        for (std::size_t j = i + 1; j < proxies.size(); ++j)
            if (proxies[i].key != proxies[j].key && overlaps(proxies[i].shape, proxies[j].shape))
                expected.push_back(ContactPair::of(proxies[i].key, proxies[j].key));
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    ASSERT_GT(expected.size(), 5000u) << "the crowd should be thick";
    EXPECT_EQ(began(w), expected);
    EXPECT_EQ(Pairs(w.contacts().begin(), w.contacts().end()), expected);

    // Half the crowd flies off: exactly their pairs end, in key order.
    Pairs ended;
    for (std::size_t i = 0; i < proxies.size(); ++i) {
        Proxy p = proxies[i];
        if (i % 2 == 1) p.shape = Sphere{{100.0f + 3.0f * static_cast<float>(i), 0, 0}, 0.8f};
        proxies[i] = p;
    }
    Pairs still;
    for (std::size_t i = 0; i < proxies.size(); ++i)
        for (std::size_t j = i + 1; j < proxies.size(); ++j)
            if (proxies[i].key != proxies[j].key && overlaps(proxies[i].shape, proxies[j].shape))
                still.push_back(ContactPair::of(proxies[i].key, proxies[j].key));
    std::sort(still.begin(), still.end());
    still.erase(std::unique(still.begin(), still.end()), still.end());
    std::set_difference(expected.begin(), expected.end(), still.begin(), still.end(), std::back_inserter(ended));
    ASSERT_FALSE(ended.empty());
    w.clear();
    for (const Proxy& p : proxies) w.add(p);
    const ContactChanges& changes = w.step();
    EXPECT_TRUE(changes.began.empty());
    EXPECT_EQ(changes.ended, ended);
    EXPECT_EQ(Pairs(w.contacts().begin(), w.contacts().end()), still);
}

// The world gathers a step's pairs by the ranks of their keys: a row of bits for each rank while there are
// few enough of them, a sorted list beyond. A crowd that grows and shrinks from step to step, across a
// multiple of 64 ranks and across that limit, in both directions, with most of it moving a little each
// step: every step begins and ends exactly what testing every pair says, in key order.
TEST(PhysicsBroadPhase, ACrowdGrowingAndShrinkingAcrossTheWaysPairsAreGatheredKeepsEveryContact) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<std::uint64_t> generation(1, 900);
    std::uniform_real_distribution<float> x(-30, 30), z(-50, 50), nudge(-0.4f, 0.4f);
    std::vector<Proxy> pool;
    for (std::uint64_t slot = 0; slot < 4200; ++slot)
        pool.push_back(trigger(slot | generation(rng) << 32, {x(rng), 0, z(rng)}, 0.8f));
    std::shuffle(pool.begin(), pool.end(), rng);

    CollisionWorld w;
    Pairs before;
    const std::size_t sizes[] = {5, 64, 65, 130, 127, 4096, 4097, 4200, 4000, 4101, 300, 64, 0, 70};
    for (std::size_t n : sizes) {
        for (std::size_t i = 0; i < pool.size(); ++i) {
            if (i % 3 == 0) continue;
            Sphere& s = std::get<Sphere>(pool[i].shape);
            s.center += Vec3{nudge(rng), 0, nudge(rng)};
        }
        w.clear();
        for (std::size_t i = 0; i < n; ++i) w.add(pool[i]);
        std::vector<float> along;
        for (std::size_t i = 0; i < n; ++i) along.push_back(std::get<Sphere>(pool[i].shape).center.x);
        Pairs now;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (std::abs(along[i] - along[j]) <= 1.6f && overlaps(pool[i].shape, pool[j].shape))
                    now.push_back(ContactPair::of(pool[i].key, pool[j].key));
        std::sort(now.begin(), now.end());
        Pairs began, ended;
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(began));
        std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(ended));
        if (n > 1000) {
            ASSERT_GT(now.size(), n / 2) << "the crowd should touch";
        }

        const ContactChanges& changes = w.step();
        EXPECT_EQ(changes.began, began) << n << " proxies";
        EXPECT_EQ(changes.ended, ended) << n << " proxies";
        EXPECT_EQ(Pairs(w.contacts().begin(), w.contacts().end()), now) << n << " proxies";
        before = now;
    }
}

// --- World ray casts ------------------------------------------------------------------------------

TEST(PhysicsWorldRaycast, ReturnsTheNearestHit) {
    // A top-down camera ray (straight down) over an airplane standing above the ground.
    CollisionWorld w;
    w.add(solid(1, Box{{0, -1, 0}, {15, 0.5f, 26}, Quat::identity()}, true));  // ground, top at y = -0.5
    ProxyHandle plane = w.add(trigger(2, {0, 0, 0}, 0.5f));                    // top at y = 0.5
    ProxyHandle zone = w.add({3, Box{{0, 0, 0}, {2, 0.2f, 2}, Quat::identity()}, true, true, true});  // y = 0.2
    const Vec3 eye{0, 20, 0};
    const Vec3 down{0, -1, 0};
    struct Case {
        const char* name;
        float maxDistance;
        bool hitTriggers;
        std::optional<std::uint64_t> key;
        float distance;
    };
    const Case cases[] = {
        {"nearest of three", kUnlimited, true, 2, 19.5f},
        {"beyond max distance", 19.0f, true, std::nullopt, 0},
        {"max distance reaches exactly", 19.5f, true, 2, 19.5f},
        {"triggers skipped", kUnlimited, false, 1, 20.5f},
    };
    for (const Case& c : cases) {
        std::optional<physics::RaycastHit> hit = w.raycast(eye, down, c.maxDistance, c.hitTriggers);
        ASSERT_EQ(hit.has_value(), c.key.has_value()) << c.name;
        if (!hit) continue;
        EXPECT_EQ(hit->key, *c.key) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
        EXPECT_NEAR(hit->point.y, 20 - c.distance, 1e-4f) << c.name;
    }

    // Disabled or removed proxies are not hit; the next one below is.
    w.setEnabled(plane, false);
    EXPECT_EQ(w.raycast(eye, down)->key, 3u);
    w.remove(zone);
    EXPECT_EQ(w.raycast(eye, down)->key, 1u);
    // From inside the ground the ray hits it at once, at its own origin.
    std::optional<physics::RaycastHit> inside = w.raycast({1, -1, 1}, {0, 0, 5});
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->distance, 0.0f);
    EXPECT_TRUE(inside->point == Vec3(1, -1, 1));
}

TEST(PhysicsWorldRaycast, EqualDistancesGoToTheSmallerKey) {
    CollisionWorld w;
    w.add(trigger(9, {0, 0, 0}));
    w.add(trigger(4, {0, 0, 0}));
    w.add(trigger(6, {0, 0, 0}));
    std::optional<physics::RaycastHit> hit = w.raycast({0, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->key, 4u);
}

TEST(PhysicsWorldRaycast, HitsABoxWhereItIsNowNotWhereTheLastStepSawIt) {
    // Rays straight down from y = 10 over a box that the step saw centred on the origin, 2 wide and 2 high,
    // then changed or not before the ray is cast.
    const Box asStepped{{0, 0, 0}, {1, 1, 1}, Quat::identity()};
    struct Case {
        const char* name;
        Box now;
        float x;                        // where the ray comes down
        std::optional<float> distance;  // where it meets the box
    };
    const Case cases[] = {
        {"unchanged, over it", asStepped, 0.5f, 9.0f},
        {"unchanged, beside it", asStepped, 5, std::nullopt},
        {"moved under the ray", Box{{5, 0, 0}, {1, 1, 1}, Quat::identity()}, 5, 9.0f},
        {"moved away from the ray", Box{{5, 0, 0}, {1, 1, 1}, Quat::identity()}, 0.5f, std::nullopt},
        {"grown under the ray", Box{{0, 0, 0}, {6, 2, 1}, Quat::identity()}, 5, 8.0f},
        {"turned away from the ray", Box{{0, 0, 0}, {6, 1, 1}, Quat::euler(0, 0, 90)}, 5, std::nullopt},
        {"turned under the ray", Box{{0, 0, 0}, {1, 6, 1}, Quat::euler(0, 0, 90)}, 5, 9.0f},
    };
    for (const Case& c : cases) {
        CollisionWorld w;
        const ProxyHandle box = w.add(solid(1, asStepped, true));
        w.step();
        w.setShape(box, c.now);
        const std::optional<physics::RaycastHit> hit = w.raycast({c.x, 10, 0}, {0, -1, 0});
        ASSERT_EQ(hit.has_value(), c.distance.has_value()) << c.name;
        if (!hit) continue;
        EXPECT_EQ(hit->key, 1u) << c.name;
        EXPECT_NEAR(hit->distance, *c.distance, 1e-4f) << c.name;
    }
}
