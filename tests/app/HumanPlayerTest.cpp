// The human player on the test field: it reacts to an airplane only 0.6 s after it comes on the screen,
// its finger never moves faster than 800 px/s (on the way to an airplane as while drawing), it draws one
// way at a time, and the same seed plays the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "SimTestSupport.h"
#include "TestFieldSupport.h"
#include "app/sim/HumanPlayer.h"
#include "app/sim/Pointer.h"
#include "app/sim/Simulator.h"
#include "game/flight/PathInput.h"

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// What the test sees of one frame: the player's turn, then the engine's tick.
struct Frame {
    double now = 0.0;
    Vec2 finger;
    bool touching = false;
    Vec2 pointer;
    // The airplane the game draws a way for after the tick, if any.
    std::optional<engine::ObjectId> drawingFor;
};

struct Spawn {
    double at;
    Vec3 from, to;
};

// Two airplanes coming in together from the top and from the right (the autopilot's cases).
const std::vector<Spawn> kTwoTogether = {{0.0, {-6, 0, 25}, {4, 0, -26}}, {0.0, {14, 0, 12}, {-15, 0, 6}}};

class HumanOnTheField {
public:
    explicit HumanOnTheField(std::uint32_t seed) : pointer(field.engine), human(field.engine, pointer, seed) {
        EXPECT_TRUE(field.loaded);
    }

    // Plays until every airplane spawned is gone, or `seconds` have passed.
    void play(const std::vector<Spawn>& spawns, double seconds) {
        const PathInput* input = field.engine.findObjectOfType<PathInput>();
        ASSERT_NE(input, nullptr);
        std::size_t spawned = 0;
        double now = 0.0;
        for (int frame = 0; now < seconds; ++frame) {
            while (spawned < spawns.size() && spawns[spawned].at <= now + 1e-9) {
                planes.emplace_back(&field.spawn(spawns[spawned].from, spawns[spawned].to));
                ++spawned;
            }
            if (spawned == spawns.size() &&
                std::none_of(planes.begin(), planes.end(), [](const auto& p) { return static_cast<bool>(p); }))
                return;
            human.beforeFrame(now);
            Frame f{now, human.finger(), pointer.held(), pointer.position(), std::nullopt};
            field.engine.tick(kFrame);
            if (input->ClickBiplane && input->currentClick) f.drawingFor = input->currentClick.id();
            frames.push_back(f);
            now = (frame + 1) * kFrame;
        }
    }

    // The frames' indices at which the finger went down, and at which it came up.
    [[nodiscard]] std::vector<std::size_t> presses() const {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].touching && (i == 0 || !frames[i - 1].touching)) out.push_back(i);
        return out;
    }
    [[nodiscard]] std::vector<std::size_t> releases() const {
        std::vector<std::size_t> out;
        for (std::size_t i = 1; i < frames.size(); ++i)
            if (!frames[i].touching && frames[i - 1].touching) out.push_back(i);
        return out;
    }

    testfield::TestFieldRun field;
    sim::Pointer pointer;
    sim::HumanPlayer human;
    std::vector<engine::Ref<engine::GameObject>> planes;
    std::vector<Frame> frames;
};

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The first frame at or after `from` in which the finger has moved since the frame before; none if it never does.
std::optional<std::size_t> firstMove(const std::vector<Frame>& frames, std::size_t from) {
    for (std::size_t i = std::max<std::size_t>(from, 1); i < frames.size(); ++i)
        if (distance(frames[i].finger, frames[i - 1].finger) > 1e-3f) return i;
    return std::nullopt;
}

}  // namespace

TEST(HumanPlayerTest, ReactsToAnAirplaneOnlyAReactionTimeAfterItComesOnTheScreen) {
    // The second airplane comes when the first one's way has long been drawn.
    constexpr double kSecond = 5.0;
    HumanOnTheField run(1);
    run.play({{0.0, {-6, 0, 25}, {4, 0, -26}}, {kSecond, {14, 0, 12}, {-15, 0, 6}}}, 30.0);
    ASSERT_EQ(run.presses().size(), 2u);

    struct Case {
        double appears;
        std::size_t from;  // the first frame at or after it
    };
    const std::size_t second = static_cast<std::size_t>(std::lround(kSecond / kFrame));
    ASSERT_FALSE(run.frames[second].touching) << "the first way is drawn before the second airplane comes";
    for (const Case& c : {Case{0.0, 0}, Case{kSecond, second}}) {
        SCOPED_TRACE("the airplane that comes at " + std::to_string(c.appears));
        const std::optional<std::size_t> moved = firstMove(run.frames, c.from + 1);
        ASSERT_TRUE(moved);
        EXPECT_GE(run.frames[*moved].now, c.appears + 0.6 - 1e-6)
            << "the finger stays where it is until the player has reacted";
        EXPECT_LE(run.frames[*moved].now, c.appears + 0.6 + 2 * kFrame) << "and then goes for the airplane at once";
    }
    EXPECT_EQ(run.field.landings, 2);
}

TEST(HumanPlayerTest, TheFingerNeverMovesFasterThan800PixelsASecond) {
    HumanOnTheField run(1);
    run.play(kTwoTogether, 40.0);
    ASSERT_EQ(run.field.engine.screenWidth(), 540.0f);
    ASSERT_EQ(run.human.fingerSpeed(), 800.0f);
    ASSERT_GE(run.presses().size(), 2u);
    const float limit = 800.0f * static_cast<float>(kFrame) + 1e-3f;
    float furthest = 0.0f;
    for (std::size_t i = 1; i < run.frames.size(); ++i) {
        const float step = distance(run.frames[i].finger, run.frames[i - 1].finger);
        furthest = std::max(furthest, step);
        ASSERT_LE(step, limit) << "at " << run.frames[i].now << " s";
        // On the glass, the pointer is where the finger is.
        if (run.frames[i].touching) {
            ASSERT_EQ(distance(run.frames[i].pointer, run.frames[i].finger), 0.0f);
        }
    }
    EXPECT_GT(furthest, limit * 0.9f) << "the finger does go at its top speed";
    EXPECT_EQ(run.field.landings, 2);
    EXPECT_EQ(run.field.crashes, 0);
}

TEST(HumanPlayerTest, DrawsOneWayAtATimeAndTakesTheTimeToReachTheNextAirplane) {
    HumanOnTheField run(1);
    run.play(kTwoTogether, 40.0);
    const std::vector<std::size_t> presses = run.presses();
    const std::vector<std::size_t> releases = run.releases();
    ASSERT_EQ(presses.size(), 2u) << "one press per airplane";
    ASSERT_EQ(releases.size(), 2u);
    std::vector<engine::ObjectId> drawnFor;
    for (std::size_t k = 0; k < 2; ++k) {
        std::set<std::uint64_t> airplanes;
        for (std::size_t i = presses[k]; i < releases[k]; ++i)
            if (run.frames[i].drawingFor) airplanes.insert(run.frames[i].drawingFor->key());
        ASSERT_EQ(airplanes.size(), 1u) << "a press draws for one airplane only";
        drawnFor.push_back(*run.frames[presses[k]].drawingFor);
    }
    EXPECT_FALSE(drawnFor[0] == drawnFor[1]) << "each airplane gets its way";
    EXPECT_LT(releases[0], presses[1]) << "the second way is started after the first one is finished";
    // From where the first way ended to the second airplane, at 800 px/s at most.
    const double travel = run.frames[presses[1]].now - run.frames[releases[0]].now;
    const float way = distance(run.frames[releases[0]].finger, run.frames[presses[1]].finger);
    EXPECT_GT(way, 100.0f) << "the case must show a way to go";
    EXPECT_GE(travel + kFrame, way / 800.0f);
}

TEST(HumanPlayerTest, TheSameSeedPlaysTheSameWayAndAnotherSeedWobblesOtherwise) {
    auto track = [](std::uint32_t seed) {
        HumanOnTheField run(seed);
        run.play(kTwoTogether, 40.0);
        std::vector<Vec2> fingers;
        for (const Frame& f : run.frames) fingers.push_back(f.finger);
        return fingers;
    };
    const std::vector<Vec2> first = track(7);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(track(7), first);
    EXPECT_NE(track(8), first);
}

namespace {

class HumanRunTest : public simtest::SimDataDirTest {};

}  // namespace

TEST_F(HumanRunTest, TheSameSeedGivesTheSameRunOfTheGame) {
    auto play = [&] {
        std::filesystem::remove_all(dataDir);
        sim::SimOptions o = options(2);
        o.player = sim::Player::Human;
        o.seed = 3;
        return sim::runSimulation(o);
    };
    const sim::RunReport first = play();
    ASSERT_TRUE(first.completed) << first.failure;
    ASSERT_EQ(first.levels.size(), 2u);
    EXPECT_GT(first.levels[0].landings, 0) << "the human player lands airplanes";
    const sim::RunReport again = play();
    ASSERT_TRUE(again.completed) << again.failure;
    EXPECT_EQ(sim::toJson(again), sim::toJson(first));
}
